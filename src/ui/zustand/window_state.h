// Everything the window shows, in one record owned by the event-loop thread. The run thread
// never touches it: its messages (ui_message.h) change it, the views read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/leinwand/leinwand.h"
#include "ui/schrift/schrift.h"

namespace quorvalen::ui {

enum class Screen : std::uint8_t {
  Detecting = 0,
  Ready = 1,
  Measuring = 2,
  SceneRunning = 3,  // a scene is being run or prepared
  Sending = 4,
  Sent = 5,
  NotSent = 6,
  Stopped = 7,
};

enum class DialogKind : std::int32_t { None = -1, GraphicsQuestion = 0, ConfirmStop = 1, ConfirmClose = 2 };

// minutes and countdown_s belong to the graphics question.
struct Dialog {
  DialogKind kind = DialogKind::None;
  std::uint32_t minutes = 0;
  std::uint32_t countdown_s = 0;

  bool operator==(const Dialog&) const = default;
};

enum class Section : std::uint8_t { Processor = 0, Memory = 1, Graphics = 2, Drive = 3, None = 255 };

inline constexpr std::size_t SECTION_COUNT = 4;

// The first three are ended states that only the run flow sets; their order is the order of
// the reasons the views show for them.
enum class PanelState : std::uint8_t { NoCard = 0, NoDrive = 1, Skipped = 2, Waiting = 3, Running = 4, Done = 5 };

inline bool is_ended(PanelState state) { return state <= PanelState::Skipped; }

enum class ControlId : std::uint8_t {
  Start = 0,
  Stop = 1,
  KeepMeasuring = 2,
  StopConfirmed = 3,
  Continue = 4,
  SkipGraphics = 5,
  KeepSending = 6,
  CloseWhileSending = 7,
  OpenResultPage = 8,
  Close = 9,
  ToggleScenes = 10,
  None = 255,
};

// A clickable area of a frame in canvas pixels; in a list the last one drawn wins.
struct HitRect {
  float x = 0, y = 0, w = 0, h = 0;
  ControlId id = ControlId::None;

  bool operator==(const HitRect&) const = default;
};

struct Panel {
  std::string unit_label;                   // the unit measured now (a card, a drive)
  std::vector<std::string> finished_units;  // the units before it, in order, no repeats
  std::string step_id;                      // the step that started last
  std::uint64_t unit_index = 0;             // of the current unit, from 0
  std::uint64_t unit_count = 0;
  std::uint64_t steps_started = 0;  // in the current unit
  std::uint64_t steps_total = 0;    // never below steps_started
  // Processor and Memory are measured by one part: the panel that hands over to the other
  // one while running is idle, so its last step counts as finished.
  bool idle = false;
  PanelState state = PanelState::Waiting;

  bool operator==(const Panel&) const = default;
};

struct SendPhaseLine {
  bool done = false;
  std::uint8_t phase = 0;

  bool operator==(const SendPhaseLine&) const = default;
};

struct DeviceStatus {
  enum class Kind : std::uint8_t { Measured, NotMeasured, Unknown };
  Kind kind = Kind::Unknown;
  std::string reason;  // only for NotMeasured

  static DeviceStatus measured() { return {Kind::Measured, {}}; }
  static DeviceStatus not_measured(std::string reason) { return {Kind::NotMeasured, std::move(reason)}; }
  static DeviceStatus unknown() { return {Kind::Unknown, {}}; }

  bool operator==(const DeviceStatus&) const = default;
};

// One card or drive of the hardware summary.
struct DeviceLine {
  std::string name;
  std::optional<std::string> detail;      // a card's memory, a drive's size, bus and "removable"
  std::optional<std::string> match_name;  // the unit label under which its part reports it
  DeviceStatus status;

  bool operator==(const DeviceLine&) const = default;
};

struct HardwareSummary {
  std::string cpu_name;
  std::vector<DeviceLine> gpus;
  std::vector<DeviceLine> drives;
  std::optional<std::string> cores_text;
  std::optional<std::string> memory_text;
  std::optional<std::string> board_text;
  double estimate_s = 0;           // expected duration of the run
  std::uint64_t pending_runs = 0;  // stored runs waiting to be sent
  std::uint64_t card_count = 0;
  std::uint64_t drive_count = 0;

  bool operator==(const HardwareSummary&) const = default;
};

struct FindingLine {
  std::string text;
  std::uint8_t severity = 0;  // 1 warn, 2 alert, 0 otherwise

  bool operator==(const FindingLine&) const = default;
};

struct SentInfo {
  std::string result_url;
  std::string address;  // the result page address to open, with the delete key
  std::string run_id;
  std::vector<FindingLine> findings;
  std::optional<std::string> newer_version;
  std::uint8_t runs_mode = 0;
  std::uint8_t already_on_server = 0;
  std::uint8_t browser_opened = 0;

  bool operator==(const SentInfo&) const = default;
};

struct NotSentInfo {
  std::string title;
  std::vector<std::string> texts;
  std::uint8_t code = 0;  // 1: the program failed; 0: the send failed or was refused

  bool operator==(const NotSentInfo&) const = default;
};

// A still picture of a scene, shared with the run thread and never changed once sent.
struct ScenePreview {
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SceneState {
  std::string title;
  std::string subtitle;  // empty for a scene whose physics runs on the processor
  std::optional<float> fps;
  std::optional<float> avg_fps;
  std::optional<float> progress;
  std::shared_ptr<const ScenePreview> preview;
  bool in_window = false;
};

// What one render hands back: the frame's clickable areas in drawing order and where the
// scene's child window goes, both in canvas pixels.
struct ViewOutput {
  std::vector<HitRect> hit_rects;
  std::optional<Rect> scene_rect;
};

// Window to run thread.
struct StartAnswer {
  bool with_scenes = false;
};
struct QuestionAnswer {
  bool proceed = false;
};
using UiAnswer = std::variant<StartAnswer, QuestionAnswer>;

// The sending end of the answer channel; a send after the run thread has gone is dropped.
using AnswerSender = std::function<void(UiAnswer)>;

using MonotonicClock = std::chrono::steady_clock;

// A control that a change of screen or dialog brought under the pointer where it stood.
struct AppearedControl {
  ControlId id = ControlId::None;
  MonotonicClock::time_point at;
};

struct WindowApp {
  WindowApp(Schriften fonts, AnswerSender answers);

  AnswerSender answers;
  Panel panels[SECTION_COUNT];
  std::vector<SendPhaseLine> send_phases;
  std::vector<std::string> earlier_runs;
  std::optional<HardwareSummary> hardware;
  std::optional<NotSentInfo> not_sent;
  std::optional<SceneState> scene;
  std::optional<SentInfo> sent;
  double elapsed_s = 0;  // the measuring clock at the last render
  Dialog dialog;
  std::uint32_t physics_index = 0;  // 0 to 2: which of the two physics scenes runs
  float physics_fraction = 0;       // the last scene progress fraction
  bool stop_requested = false;      // the stop was confirmed and is under way
  bool close_after_stop = false;    // the window closes when the run reports Stopped
  bool scenes_off = false;
  bool physics_running = false;
  bool physics_done = false;
  Section current_section = Section::None;
  Screen screen = Screen::Detecting;
  Schriften fonts;
  Leinwand canvas;
  ViewOutput view;
  std::optional<std::string> window_error;
  std::optional<MonotonicClock::time_point> clock_start;
  // When the graphics question runs out; its countdown_s shows the seconds left until then.
  std::optional<MonotonicClock::time_point> question_deadline;
  bool cursor_inside = false;
  float cursor_x = 0, cursor_y = 0;  // window pixels
  float scale = 1.0f;
  bool placement_saved = false;
  ControlId hovered = ControlId::None;
  ControlId pressed = ControlId::None;
  // A press on it sooner than a double click after it appeared was aimed at what stood there
  // before.
  std::optional<AppearedControl> appeared_under_pointer;
  std::chrono::milliseconds double_click_time{500};  // the window library's
  std::uint8_t exit_code = 1;

  Panel& panel(Section section) { return panels[static_cast<std::size_t>(section)]; }
  const Panel& panel(Section section) const { return panels[static_cast<std::size_t>(section)]; }
};

}  // namespace quorvalen::ui
