// The segment loop most CPU kernels share: repeat one batch of work and turn the counted work
// into one rate per segment. A segment ends at the batch boundary nearest its nominal end.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/geruest.h"

namespace quorvalen {

// now − start, never negative.
inline Dauer elapsed_since(std::chrono::steady_clock::time_point start) {
  auto el = std::chrono::steady_clock::now() - start;
  return el < Dauer::zero() ? Dauer::zero() : std::chrono::duration_cast<Dauer>(el);
}

// `batch` does one batch and returns the units it did; the result is units per second for
// each of max(segments, 1) segments (0 when no time passed).
template <class Batch>
std::vector<double> run_batch_segments(Dauer dauer, uint64_t segments, Batch&& batch) {
  const uint64_t n = segments == 0 ? 1 : segments;
  const Dauer seg(dauer.count() / static_cast<int64_t>(n));
  std::vector<double> values;
  values.reserve(n);
  for (uint64_t s = 0; s < n; ++s) {
    const auto start = std::chrono::steady_clock::now();
    double work = 0.0;
    int64_t k = 0;
    for (;;) {
      work += batch();
      ++k;
      Dauer el = elapsed_since(start);
      if (el >= seg) break;
      // Stop when one more batch of the mean length so far would end further past the end.
      if (2 * el + Dauer(el.count() / k) > 2 * seg) break;
    }
    double elapsed = dauer_in_sekunden(elapsed_since(start));
    values.push_back(elapsed > 0 ? work / elapsed : 0.0);
  }
  return values;
}

// Keeps a value observable so the work that produced it cannot be removed.
template <class T>
inline void keep_observable(const T& value) {
  __asm__ volatile("" : : "g"(&value) : "memory");
}

}  // namespace quorvalen
