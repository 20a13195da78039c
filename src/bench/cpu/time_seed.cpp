#include "bench/cpu/time_seed.h"

#include <time.h>

namespace quorvalen {

uint64_t time_seed_from_unix_ns(int64_t unix_ns) {
  if (unix_ns < 0) return 0x9E3779B9ULL;
  return static_cast<uint64_t>(unix_ns) + 1;
}

uint64_t time_seed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Whole 100 ns units as the reference clock counts them, so the seed stays odd.
  int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec / 100 * 100;
  return time_seed_from_unix_ns(ns);
}

}  // namespace quorvalen
