// The time layout of one storage repetition: an unmeasured lead-in, then n equal segments.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/geruest.h"
#include "bench/storage/io_workers.h"

namespace quorvalen {

struct MeasureWindow {
  std::uint64_t segments = 1;
  double segment_s = 0;
  IoClock::time_point measure_start;
  IoClock::time_point end;
};

MeasureWindow plan_measure_window(Dauer dauer, std::uint64_t segments);

// Seconds one segment covers: (duration − lead-in) ÷ segments; none for 0 segments.
std::optional<double> storage_segment_s(Dauer dauer, std::uint64_t segments);

// Accumulated requests (or bytes) per segment turned into rates.
std::vector<double> per_second(const std::vector<double>& accumulators, double segment_s, double scale);

}  // namespace quorvalen
