// A progress receiver that writes down the scene events it receives, as short texts.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/progress.h"
#include "szenen/ergebnis/fortschritt.h"
#include "util/text_format.h"

namespace quorvalen {

// Shared through a shared_ptr between the sink and its owner. The lock lets reports and snapshots
// happen on different threads.
struct SeenSceneEvents {
  std::mutex lock;
  std::vector<std::string> texts;

  // Copies under the lock, so the caller reads the copy without holding it.
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> guard(lock);
    return texts;
  }
};

// E.g. title "Burnout · fill rate", subtitle name and in_window 1 give "start Burnout · fill
// rate|name|1". Any alternative not listed becomes "preview".
inline std::string describe_scene_event(const SceneEvent& event) {
  if (auto* t = std::get_if<SceneTexts>(&event))
    return "start " + std::string(t->title) + "|" + std::string(t->subtitle) + "|" + std::to_string(t->in_window);
  if (auto* r = std::get_if<SceneRates>(&event)) return "rates " + std::to_string(r->fps_valid);
  if (auto* s = std::get_if<SceneShare>(&event)) return "share " + shortest_decimal(s->fraction);
  if (std::holds_alternative<SceneEnd>(event)) return "end";
  return "preview";
}

class SceneEventSink : public ProgressSink {
 public:
  explicit SceneEventSink(std::shared_ptr<SeenSceneEvents> seen) : seen_(std::move(seen)) {}
  // Both paths record the event; the nowait path is marked with a "nowait " prefix.
  void report(const ProgressEvent& event) override { note(event, ""); }
  // Always answers GRAPHICS_GO_ON, whatever is asked.
  uint8_t ask_graphics(double, Dauer) override { return GRAPHICS_GO_ON; }
  void report_nowait(const ProgressEvent& event) override { note(event, "nowait "); }

 private:
  void note(const ProgressEvent& event, const std::string& how) {
    auto* scene = std::get_if<SceneEvent>(&event);
    // Progress events that are not scene events are ignored.
    if (scene == nullptr) return;
    std::lock_guard<std::mutex> guard(seen_->lock);
    seen_->texts.push_back(how + describe_scene_event(*scene));
  }
  std::shared_ptr<SeenSceneEvents> seen_;
};

// Connects a recording receiver to a scene melder for the scope of a test.
class RecordedSceneEvents {
 public:
  // Members initialize in declaration order, so seen_ exists before sink_ is given it.
  explicit RecordedSceneEvents(SzenenMelder& melder)
      : melder_(melder), seen_(std::make_shared<SeenSceneEvents>()), sink_(seen_) {
    melder_.connect(&sink_);
  }
  // Disconnects so the melder is not left holding a pointer to this destroyed sink.
  ~RecordedSceneEvents() { melder_.connect(nullptr); }
  // Copies are forbidden because every instance disconnects the melder when it is destroyed.
  RecordedSceneEvents(const RecordedSceneEvents&) = delete;
  RecordedSceneEvents& operator=(const RecordedSceneEvents&) = delete;
  std::vector<std::string> texts() { return seen_->snapshot(); }

 private:
  SzenenMelder& melder_;
  std::shared_ptr<SeenSceneEvents> seen_;
  SceneEventSink sink_;
};

}  // namespace quorvalen
