#include "fehlerbericht/waechter/guard_timing.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quorvalen {

GuardTiming GuardTiming::scaled(long ms_per_second) {
  auto seconds = [ms_per_second](long s) { return std::chrono::milliseconds(s * ms_per_second); };
  // A busy machine delays a wake-up by real time whatever the scale: a shorter gap would
  // take an ordinary delay for a gap and postpone a hang report.
  const std::chrono::milliseconds gap = std::max(seconds(5), std::chrono::milliseconds(500));
  return GuardTiming{seconds(720), seconds(180), seconds(2), seconds(2), seconds(30), seconds(60), seconds(1), gap};
}

GuardTiming GuardTiming::from_environment() {
  const char* text = std::getenv("QUORVALEN_TEST_GUARD_MS_PER_S");
  if (text == nullptr) return GuardTiming{};
  long value = 0;
  const char* end = text + std::strlen(text);
  auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value <= 0 || value > 1000) return GuardTiming{};
  return scaled(value);
}

}  // namespace quorvalen
