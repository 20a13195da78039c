/*
 * Keeps the run's start instant, moves it later to drop paused time, and gives the seconds since
 * it.
 */
#include "messlauf/run_clock.h"

namespace quorvalen {

void RunClock::leave_out(std::chrono::steady_clock::duration pause) {
  if (start_ && pause > std::chrono::steady_clock::duration::zero()) *start_ += pause;
}

double RunClock::seconds() const {
  if (!start_) return 0.0;
  auto elapsed = std::chrono::steady_clock::now() - *start_;
  // A start lying after now is reported as 0.0, as is a clock never started.
  if (elapsed.count() < 0) return 0.0;
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace quorvalen
