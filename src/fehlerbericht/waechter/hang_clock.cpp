#include "fehlerbericht/waechter/hang_clock.h"

#include <time.h>

namespace quorvalen {

GuardClockReading GuardClockReading::now() {
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return {std::chrono::steady_clock::now(), std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec)};
}

HangClock::HangClock(const GuardTiming& timing, GuardClockReading start)
    : longest_tick_(timing.tick + timing.gap), gap_(timing.gap), last_(start) {}

void HangClock::restart(GuardClockReading now) {
  last_ = now;
  silent_ = {};
}

HangClock::Tick HangClock::advance(GuardClockReading now, bool process_stopped) {
  const auto passed = now.monotonic - last_.monotonic;
  const auto slept = (now.since_boot - last_.since_boot) - passed;
  last_ = now;
  // The guard itself stood still for longer than a late wake-up explains (a stop signal moves
  // the monotonic clock on; a sleeping machine moves only the boot clock).
  if (passed > longest_tick_ || slept > gap_) {
    silent_ = {};
    return Tick::Gap;
  }
  if (process_stopped) return Tick::Stopped;
  silent_ += passed;
  return Tick::Counted;
}

}  // namespace quorvalen
