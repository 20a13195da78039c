// Spreads weighted time intervals over equal time buckets: weight per unit of time.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvalen {

struct WeightedInterval {
  double start = 0;
  double end = 0;
  double weight = 0;
};

// B' = max(buckets, 1) buckets over [0, span] (span ≤ 0: the largest end); an interval of no
// length puts its whole weight into the bucket holding its start.
std::vector<double> bucket_density(const std::vector<WeightedInterval>& intervals, double span, uint64_t buckets);

}  // namespace quorvalen
