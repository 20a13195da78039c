// The scene events the runners send to the front end's progress receiver. Each scene session
// holds one route; without a receiver (a console run, a test without one) the events are
// dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "bench/progress.h"
#include "plattform/poisonable_mutex.h"

namespace quorvalen {

class SzenenMelder {
 public:
  SzenenMelder() = default;
  SzenenMelder(const SzenenMelder&) = delete;
  SzenenMelder& operator=(const SzenenMelder&) = delete;

  // The receiver from now on (none: drop). Waits for a delivery in progress, so once a
  // receiver is replaced no event reaches it any more and its owner may let it go.
  void connect(ProgressSink* receiver);

  // A scene begins (or is shown, in_window 1): its short title and, for GPU scenes, the card.
  void report_scene_start(std::string_view title, std::string_view subtitle, bool in_window);

  // The scene step ends.
  void report_scene_end();

  // Frame-rate figures, sent without waiting for the window.
  void send_scene_progress(uint32_t has_current, float current_rate, float average_rate);

  // The share of a physics step done, sent without waiting for the window.
  void send_scene_share(float fraction);

 private:
  // Under the lock, as the measuring parts' slot delivers: nothing once a receiver failed
  // during a delivery.
  void deliver(const SceneEvent& event, bool wait);

  PoisonableMutex lock_;
  ProgressSink* receiver_ = nullptr;
};

}  // namespace quorvalen
