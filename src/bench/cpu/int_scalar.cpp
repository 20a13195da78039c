/*
 * Times the integer chain in equal slices of the duration, each slice reporting splitmix steps per
 * second. Each run restarts from the constant seed.
 */
#include "bench/cpu/int_scalar.h"

#include <memory>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/int_scalar_chain.h"
#include "bench/cpu/time_seed.h"

namespace quorvalen {

std::vector<double> IntScalarKern::run(Dauer dauer, uint64_t segments) {
  const uint64_t n = segments == 0 ? 1 : segments;
  // Zero segments is treated as one; each segment gets an equal integer share of the duration's
  // ticks.
  const Dauer seg(dauer.count() / static_cast<int64_t>(n));
  std::vector<double> values;
  values.reserve(n);
  uint64_t x = seed_;
  for (uint64_t s = 0; s < n; ++s) {
    const auto start = std::chrono::steady_clock::now();
    uint64_t ops = 0;
    // The clock is read before each batch: a segment already over holds no batch.
    while (elapsed_since(start) < seg) {
      keep_observable(x);
      x = splitmix_chain(x);
      ops += INT_SCALAR_STEPS;
    }
    double elapsed = dauer_in_sekunden(elapsed_since(start));
    // A segment with no measured time reports 0 instead of dividing by zero.
    values.push_back(elapsed > 0 ? static_cast<double>(ops) / elapsed : 0.0);
  }
  keep_observable(x);
  return values;
}

CoreParams IntScalarKern::params() const {
  CoreParams p;
  p.threads = 1;
  p.variant = "splitmix64";
  return p;
}

KernBox new_int_scalar_kernel() { return std::make_unique<IntScalarKern>(time_seed()); }

}  // namespace quorvalen
