/*
 * Adds each interval's weight to the buckets it overlaps in proportion to the overlap, then
 * divides by the bucket width to give weight per unit of time.
 */
#include "bench/cpu/bucket_density.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {

std::vector<double> bucket_density(const std::vector<WeightedInterval>& intervals, double span, uint64_t buckets) {
  uint64_t count = std::max<uint64_t>(buckets, 1);
  std::vector<double> density(count, 0.0);
  if (!(span > 0)) {
    span = 0;
    for (const WeightedInterval& interval : intervals) span = std::max(span, interval.end);
  }
  if (!(span > 0)) return density;
  double width = span / static_cast<double>(count);
  for (const WeightedInterval& interval : intervals) {
    // Reversed intervals are treated like points: their weight goes whole to one bucket, or is
    // dropped when the start lies at or beyond span; a negative start lands in bucket 0.
    if (interval.start >= interval.end) {
      if (interval.start < span) {
        double index = std::floor(interval.start / width);
        uint64_t bucket = index > 0 ? std::min(static_cast<uint64_t>(index), count - 1) : 0;
        density[bucket] += interval.weight;
      }
      continue;
    }
    double length = interval.end - interval.start;
    // Example: span 10 and 5 buckets give width 2; [1, 4] of weight 6 puts 2 into bucket 0 and 4
    // into bucket 1, densities 1 and 2 after the division.
    for (uint64_t i = 0; i < count; ++i) {
      double overlap = std::min(interval.end, static_cast<double>(i + 1) * width) -
                       std::max(interval.start, static_cast<double>(i) * width);
      if (overlap > 0) density[i] += overlap * interval.weight / length;
    }
  }
  for (double& value : density) value /= width;
  return density;
}

}  // namespace quorvalen
