// Plain statistics over measured values; every function works on a copy.
#pragma once

#include <vector>

namespace quorvalen {

// Middle value of the sorted values, mean of the two middle ones for an even count, 0 for none.
double median(const std::vector<double>& values);

// Median absolute deviation from the median, relative to the median; 0 for fewer than two
// values or a median of 0.
double relative_mad(const std::vector<double>& values);

// Value at q·(n−1) of the sorted values with linear interpolation, q clamped to 0..1.
// The list must not be empty.
double quantile(const std::vector<double>& values, double q);

// (largest − smallest) / median, skipping NaN; 0 for fewer than two values or a median of 0.
double relative_range(const std::vector<double>& values);

}  // namespace quorvalen
