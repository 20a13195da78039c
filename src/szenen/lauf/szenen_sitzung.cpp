#include "szenen/lauf/szenen_sitzung.h"

#include <utility>

namespace quorvalen {

std::shared_ptr<SzenenFenster> SzenenSitzung::scene_starts(const std::function<void()>& announce,
                                                           AnzeigerZustand* shown) {
  // No frame of the scene before may follow the next title. The presenter itself shows the
  // scene area's colour after its last frame: a frame it already passed on may reach the window
  // later than the window's own clearing would. A presenter that does not give its frame back in
  // time cannot be held longer.
  if (shown != nullptr) blank_scene_area(*shown, HAND_BACK_WAIT);
  std::uint64_t before = 0;
  {
    std::lock_guard guard(lock_);
    before = answers_;
  }
  announce();
  std::unique_lock guard(lock_);
  if (answering_) answered_.wait_for(guard, answer_wait_, [&] { return answers_ > before; });
  return window_;
}

void SzenenSitzung::publish_window(std::shared_ptr<SzenenFenster> window) {
  std::shared_ptr<SzenenFenster> old;
  {
    std::lock_guard guard(lock_);
    old = std::exchange(window_, std::move(window));
  }
  // The old window goes here, outside the lock: its last holder destroys the X window.
}

void SzenenSitzung::answer_scene_start() {
  {
    std::lock_guard guard(lock_);
    ++answers_;
  }
  answered_.notify_all();
}

std::shared_ptr<SzenenFenster> SzenenSitzung::window() const {
  std::lock_guard guard(lock_);
  return window_;
}

}  // namespace quorvalen
