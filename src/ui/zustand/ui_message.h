// The messages of the run thread to the window and what each changes in the window state.
// The window applies them one by one, in the order they arrive; none is rejected.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/zustand/ack_channel.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// The alternatives' order is the benchmarks' progress event kind 0 to 3.
namespace step_update {
struct SectionSize {
  std::uint64_t steps = 0;
  Section section = Section::None;
};
struct SectionBegins {
  std::string label;
  std::uint64_t index = 0;  // from 1
  std::uint64_t total = 0;
  std::uint64_t steps = 0;
  Section section = Section::None;
};
struct StepStarted {
  std::string step_id;
  Section section = Section::None;
};
struct SectionStatus {
  PanelState state = PanelState::Waiting;
  Section section = Section::None;
};
}  // namespace step_update

using StepUpdate = std::variant<step_update::SectionSize, step_update::SectionBegins, step_update::StepStarted,
                                step_update::SectionStatus>;

namespace scene_update {
struct Rates {
  std::uint32_t fps_valid = 0;
  float fps = 0;
  float avg_fps = 0;
};
struct Progress {
  float fraction = 0;
};
struct Preview {
  std::shared_ptr<const ScenePreview> image;
};
struct End {};
struct Start {
  std::string title;
  std::string subtitle;  // empty: the scene's physics is computed on the processor
  bool in_window = false;
};
}  // namespace scene_update

using SceneUpdate = std::variant<scene_update::Rates, scene_update::Progress, scene_update::Preview, scene_update::End,
                                 scene_update::Start>;

namespace message {
struct Hardware {
  HardwareSummary summary;
};
struct Problem {
  std::string title;
  std::vector<std::string> texts;
  std::uint8_t code = 0;
};
struct PartStarted {
  Section section = Section::None;
};
struct PartFinished {
  Section section = Section::None;
};
struct Step {
  StepUpdate update;
};
struct AskGraphics {
  std::uint32_t minutes = 0;
  std::uint32_t countdown_s = 0;
};
struct WithdrawQuestion {};
struct Scene {
  SceneUpdate update;
};
// The measurement is over and the run is saved.
struct Findings {};
struct SendPhase {
  std::uint8_t phase = 0;
};
struct Sent {
  SentInfo info;
};
struct NotSent {
  std::string title;
  std::vector<std::string> texts;
  std::uint8_t code = 0;
};
struct EarlierRuns {
  std::vector<std::string> texts;
};
struct Stopped {};
}  // namespace message

using UiMessage =
    std::variant<message::Hardware, message::Problem, message::PartStarted, message::PartFinished, message::Step,
                 message::AskGraphics, message::WithdrawQuestion, message::Scene, message::Findings, message::SendPhase,
                 message::Sent, message::NotSent, message::EarlierRuns, message::Stopped>;

// The user event of the window's event loop. A sender that waits for the window to show the
// message gives a reply sender.
struct UiEnvelope {
  std::optional<AckSender> reply;
  UiMessage message;
};

// Hands one envelope to the event loop from any thread; false once the loop has ended.
using UiPoster = std::function<bool(UiEnvelope)>;

enum class AfterMessage {
  Show,         // render, present, then acknowledge
  CloseWindow,  // the stop that a close request waited for has come: exit with the code set
};

// Applies the message and the steps that follow every message: the close after a stop and
// the hover reset of the busy screens. `now` starts the measuring clock when the first part
// starts before the Start click did.
AfterMessage apply_ui_message(WindowApp& app, UiMessage message, MonotonicClock::time_point now);

// Sets elapsed_s from the measuring clock, when it runs; every render does this first.
void update_elapsed(WindowApp& app, MonotonicClock::time_point now);

// Sets the graphics question's countdown_s to the whole seconds left until it runs out, 0 from
// then on; every render does this too.
void update_countdown(WindowApp& app, MonotonicClock::time_point now);

// Whether the event loop wakes up every 125 ms to redraw the running clock: on the
// measuring screens while the clock runs and no scene covers the view, and while the graphics
// question counts down.
bool needs_clock_tick(const WindowApp& app);

inline constexpr std::chrono::milliseconds CLOCK_TICK{125};

// The next wake-up of the clock: a tick from now, or the moment the graphics question runs out
// when that comes first, so that the question shows 0 before the run goes on.
MonotonicClock::time_point next_clock_tick(const WindowApp& app, MonotonicClock::time_point now);

}  // namespace quorvalen::ui
