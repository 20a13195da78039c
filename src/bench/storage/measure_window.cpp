/*
 * Plans where the measured segments of one storage repetition fall in time, and turns per-segment
 * tallies into rates.
 */
#include "bench/storage/measure_window.h"

#include <algorithm>

#include "bench/storage/storage_kernels.h"

namespace quorvalen {

MeasureWindow plan_measure_window(Dauer dauer, std::uint64_t segments) {
  MeasureWindow window;
  Dauer lead = storage_lead_in(dauer);
  Dauer measured = std::max(dauer - lead, Dauer::zero());
  window.segments = std::max<std::uint64_t>(segments, 1);
  // Integer division drops any remainder, so end is measure_start plus segments times segment and
  // can lie a few ticks before now plus dauer.
  Dauer segment = measured / static_cast<std::int64_t>(window.segments);
  window.segment_s = dauer_in_sekunden(segment);
  window.measure_start = IoClock::now() + lead;
  window.end = window.measure_start + segment * static_cast<std::int64_t>(window.segments);
  return window;
}

std::optional<double> storage_segment_s(Dauer dauer, std::uint64_t segments) {
  if (segments == 0) return std::nullopt;
  Dauer measured = std::max(dauer - storage_lead_in(dauer), Dauer::zero());
  return dauer_in_sekunden(measured) / static_cast<double>(segments);
}

std::vector<double> per_second(const std::vector<double>& accumulators, double segment_s, double scale) {
  std::vector<double> values(accumulators.size(), 0.0);
  if (!(segment_s > 0)) return values;
  // Example: 250 requests in a 0.5 s segment with scale 1 give 500 per second. A non-positive
  // segment_s yields all zeros instead.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = accumulators[i] / segment_s * scale;
  return values;
}

}  // namespace quorvalen
