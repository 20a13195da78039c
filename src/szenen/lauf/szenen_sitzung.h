// What the window and the scene runner share during one run: whether scenes are wanted, the
// child window the scenes are shown in, the counts of its placing, and the route of the scene
// events to the window's progress receiver. The front end that shows scenes creates it and
// hands it to both sides; nothing of it is process-wide (the measuring parts still report
// through the progress slot of bench/progress.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "szenen/anzeige/anzeiger.h"
#include "szenen/anzeige/szenen_fenster.h"
#include "szenen/ergebnis/fortschritt.h"

namespace quorvalen {

// How long a scene waits for the window's answer: as long as the window may take to show a
// message.
inline constexpr std::chrono::milliseconds WINDOW_ANSWER_WAIT{2000};

class SzenenSitzung {
 public:
  // answering: a window answers each scene start (the window front end); else the window
  // published last is the answer at once (a scene window of a test, or none).
  explicit SzenenSitzung(bool answering = false, std::chrono::milliseconds answer_wait = WINDOW_ANSWER_WAIT)
      : answering_(answering), answer_wait_(answer_wait) {}
  SzenenSitzung(const SzenenSitzung&) = delete;
  SzenenSitzung& operator=(const SzenenSitzung&) = delete;

  // Set at Start when the user wants scenes; while clear the runners return at once.
  std::atomic<bool> SCENES_WANTED{false};
  // Counted by the window while it places the child window; a card's runner takes them.
  std::atomic<std::uint64_t> SCENE_WINDOW_ATTEMPTS{0};
  std::atomic<std::uint64_t> SCENE_WINDOW_MOVES{0};
  // The scenes' titles, rates, shares and ends; the front end connects its receiver for the
  // measuring and withdraws it before the receiver goes.
  SzenenMelder melder;

  // The runner's side of a scene shown in the window: `announce` tells the window that the
  // scene starts, and the answer is the child window the window then shows it in; none when
  // it made none, or gave no answer within the wait. `shown`: the presenter still showing the
  // scene before, which shows the scene area's colour and none of its frames once the window
  // shows the new title.
  std::shared_ptr<SzenenFenster> scene_starts(const std::function<void()>& announce, AnzeigerZustand* shown = nullptr);

  // The window's side: the child window as it is now (none: no child window).
  void publish_window(std::shared_ptr<SzenenFenster> window);
  // The window has shown a scene's start and placed (or not) its child window for it.
  void answer_scene_start();

  // The child window as the window published it last.
  std::shared_ptr<SzenenFenster> window() const;

 private:
  const bool answering_;
  const std::chrono::milliseconds answer_wait_;
  mutable std::mutex lock_;
  std::condition_variable answered_;
  std::shared_ptr<SzenenFenster> window_;
  std::uint64_t answers_ = 0;  // scene starts the window answered so far
};

}  // namespace quorvalen
