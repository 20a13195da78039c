// How long the watched process has said nothing while it could run. Time in which it was
// stopped (Ctrl+Z, a debugger) does not count, and a gap in the guard's own time (the guard
// was stopped, or the machine slept) is reported instead of counted, so the guard can read
// what waits in its pipe before it judges.
#pragma once

#include <chrono>

#include "fehlerbericht/waechter/guard_timing.h"

namespace quorvalen {

struct GuardClockReading {
  std::chrono::steady_clock::time_point monotonic;  // stands still while the machine sleeps
  std::chrono::nanoseconds since_boot{0};           // goes on while it sleeps

  static GuardClockReading now();
};

class HangClock {
 public:
  enum class Tick { Counted, Stopped, Gap };

  HangClock(const GuardTiming& timing, GuardClockReading start);

  // Something arrived: the silence starts again.
  void restart(GuardClockReading now);
  // Accounts for the time since the last reading. A gap restarts the silence as well.
  Tick advance(GuardClockReading now, bool process_stopped);
  std::chrono::steady_clock::duration silent() const { return silent_; }

 private:
  std::chrono::steady_clock::duration longest_tick_;
  std::chrono::steady_clock::duration gap_;
  GuardClockReading last_;
  std::chrono::steady_clock::duration silent_{0};
};

}  // namespace quorvalen
