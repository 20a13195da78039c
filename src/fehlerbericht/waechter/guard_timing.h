// The guard's waits. Production values are fixed; QUORVALEN_TEST_GUARD_MS_PER_S (tests
// only) makes every second of them that many milliseconds, so tests need not wait minutes.
#pragma once

#include <chrono>

namespace quorvalen {

inline constexpr double HANG_LIMIT_S = 180.0;

struct GuardTiming {
  std::chrono::milliseconds idle_deadline{720'000};       // no line while not measuring
  std::chrono::milliseconds measuring_deadline{180'000};  // no line while measuring: a hang
  std::chrono::milliseconds drain_quiet{2'000};           // after "ende"
  std::chrono::milliseconds exit_code_wait{2'000};
  std::chrono::milliseconds after_hang{30'000};
  std::chrono::milliseconds after_input_end{60'000};
  // The guard looks at the clocks and at the watched process at least this often ...
  std::chrono::milliseconds tick{1'000};
  // ... and takes a look that comes this much later than due for a gap in its own time.
  std::chrono::milliseconds gap{5'000};

  // Every wait at `ms_per_second` milliseconds per second.
  static GuardTiming scaled(long ms_per_second);
  // The production waits, unless the test variable holds a positive whole number.
  static GuardTiming from_environment();
};

}  // namespace quorvalen
