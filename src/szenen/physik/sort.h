// Stable parallel least-significant-digit radix sort of (key, particle index) pairs: three
// passes of 7-bit digits cover keys below 2^21. Per-chunk digit counters keep the scatter free
// of atomics, and the result does not depend on the number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "szenen/physik/pool.h"

namespace quorvalen {

// Owned by a solver state and reused every step; the arrays only grow.
struct SortScratch {
  std::vector<uint32_t> keys;
  std::vector<uint32_t> values;
  std::vector<uint32_t> histograms;  // one row of 128 digit counters per chunk
  std::vector<uint32_t> totals;      // 128
};

// Sorts keys ascending by their low 21 bits, equal keys in their original order, carrying the
// values along. The vectors may be exchanged with the scratch's: keep no pointers into them
// across the call.
void radix_sort_keys(SortScratch& scratch, Arbeiter& pool, std::vector<uint32_t>& keys, std::vector<uint32_t>& values);

}  // namespace quorvalen
