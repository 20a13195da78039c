// Progress of the measuring parts and scenes as small events. The measuring parts deliver
// theirs to one process-wide sink (the window installs one; in console mode there is none and
// events are dropped); the scenes deliver theirs through their scene session to the receiver
// the front end connects there, which may be the same sink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "bench/geruest.h"

namespace quorvalen {

// Panels of the progress display.
inline constexpr uint8_t PANEL_PROCESSOR = 0;
inline constexpr uint8_t PANEL_MEMORY = 1;
inline constexpr uint8_t PANEL_GRAPHICS = 2;
inline constexpr uint8_t PANEL_DRIVE = 3;

// PanelStatus codes.
inline constexpr uint8_t PANEL_NO_DEVICE = 0;
inline constexpr uint8_t PANEL_NOTHING_MEASURED = 1;
inline constexpr uint8_t PANEL_SKIPPED = 2;

// Answers of ask_graphics.
inline constexpr uint8_t GRAPHICS_SKIP = 0;
inline constexpr uint8_t GRAPHICS_GO_ON = 1;
inline constexpr uint8_t GRAPHICS_NO_ANSWER = 2;

// Texts are borrowed for the call only; a sink that keeps one copies it.
struct StepsPlanned {
  uint8_t panel = 0;
  uint64_t count = 0;
};
struct SectionStarted {
  uint8_t panel = 0;
  uint64_t number = 0;  // counted from 1
  uint64_t of = 0;
  uint64_t steps = 0;
  std::string_view label;
};
struct StepStarted {
  uint8_t panel = 0;
  std::string_view step_id;
};
struct PanelStatus {
  uint8_t panel = 0;
  uint8_t status = 0;
};

// Scene sub-events, in the order of their kind codes 0..4.
struct SceneTexts {
  std::string_view title;
  std::string_view subtitle;  // the card's name for GPU scenes, empty for physics scenes
  uint8_t in_window = 0;      // the phase: 1 while the scene is shown in the window
};
struct SceneRates {
  float fps = 0;  // the last half-second
  uint32_t fps_valid = 0;
  float avg_fps = 0;  // since the scene's pictures began
};
struct SceneShare {
  float fraction = 0;  // of the scene's work done
};
struct ScenePreview {
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint32_t> pixels;  // 0x00RRGGBB, row after row
};
struct SceneEnd {};

// Alternative index = sub-kind code 0..4.
using SceneEvent = std::variant<SceneTexts, SceneRates, SceneShare, ScenePreview, SceneEnd>;
// Alternative index = kind code 0..4.
using ProgressEvent = std::variant<StepsPlanned, SectionStarted, StepStarted, PanelStatus, SceneEvent>;

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // May make the caller wait briefly until the receiver has taken the event.
  virtual void report(const ProgressEvent& event) = 0;
  // Asks whether the graphics part, estimated at `seconds`, shall run; GRAPHICS_GO_ON when the
  // countdown runs out.
  virtual uint8_t ask_graphics(double seconds, Dauer countdown) = 0;
  // Never waits; for background threads.
  virtual void report_nowait(const ProgressEvent& event) = 0;
};

// Stores the sink (or none) and hands back the one installed before; works on a poisoned slot too.
std::unique_ptr<ProgressSink> install_progress_sink(std::unique_ptr<ProgressSink> sink);

// Delivers through report under the slot's lock; nothing without a sink or with a poisoned lock.
void emit_progress(const ProgressEvent& event);

// Asks the installed sink under the slot's lock; nothing when no sink is installed or the lock
// is poisoned (the caller then asks on the console).
std::optional<uint8_t> ask_graphics_through_sink(double seconds, Dauer countdown);

}  // namespace quorvalen
