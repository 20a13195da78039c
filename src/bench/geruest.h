// The measuring procedure's parameters: one value per run, built by the run flows and handed
// unchanged to every benchmark part and to run_kernel.
#pragma once

#include <chrono>
#include <cstdint>

namespace quorvalen {

using Dauer = std::chrono::nanoseconds;

struct Geruest {
  uint64_t wiederholungen = 5;  // counted repetitions (or --repeats)
  uint64_t abschnitte = 10;     // segments per repetition
  double mad_max = 0.03;        // limits for kernels without their own
  double range_max = 0.05;
  uint64_t nachmessen = 3;  // most extra repetitions while a limit is exceeded
  Dauer dauer = std::chrono::seconds(1);
  Dauer aufwaermen = std::chrono::milliseconds(1200);
};

// The procedure both run flows measure with. For tests only, QUORVALEN_TEST_MESSDAUER_MS=<n>
// (1 to 10000) shortens it to 3 repetitions of 4 segments, each repetition and the warm-up
// n ms long; any other value is ignored.
Geruest standard_procedure();

// Whether that test setting is in force. The memory kernels then take their minimum buffer sizes:
// such a run is compared with nothing, and buffers of four L3 caches take several GiB on a
// machine with a large cache, too much for test processes that run side by side.
bool test_measuring_time_set();

// Seconds of a duration as the procedure counts them: whole seconds plus nanoseconds / 1e9.
inline double dauer_in_sekunden(Dauer d) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  return static_cast<double>(whole.count()) + static_cast<double>((d - whole).count()) / 1e9;
}

}  // namespace quorvalen
