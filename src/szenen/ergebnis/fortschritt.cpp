/*
 * Routes scene events to the connected progress receiver under one lock. Start and end events use
 * the waiting report, while rate and share figures use report_nowait; with no receiver connected,
 * every event is dropped.
 */
#include "szenen/ergebnis/fortschritt.h"

namespace quorvalen {

void SzenenMelder::connect(ProgressSink* receiver) {
  auto guard = lock_.lock();
  receiver_ = receiver;
}

void SzenenMelder::report_scene_start(std::string_view title, std::string_view subtitle, bool in_window) {
  deliver(SceneTexts{title, subtitle, static_cast<uint8_t>(in_window ? 1 : 0)}, true);
}

void SzenenMelder::report_scene_end() { deliver(SceneEnd{}, true); }

void SzenenMelder::send_scene_progress(uint32_t has_current, float current_rate, float average_rate) {
  deliver(SceneRates{current_rate, has_current, average_rate}, false);
}

void SzenenMelder::send_scene_share(float fraction) { deliver(SceneShare{fraction}, false); }

void SzenenMelder::deliver(const SceneEvent& event, bool wait) {
  auto guard = lock_.lock();
  // Holding the lock for the whole delivery is what lets connect wait for it to finish. A poisoned
  // guard or a missing receiver returns before the receiver is touched.
  if (guard.poisoned() || receiver_ == nullptr) return;
  if (wait) receiver_->report(ProgressEvent{event});
  else receiver_->report_nowait(ProgressEvent{event});
}

}  // namespace quorvalen
