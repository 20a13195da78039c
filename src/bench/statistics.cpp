/*
 * Computes the median, the relative spread and interpolated quantiles of measured values, each
 * function sorting a private copy through sorted_copy. relative_mad and relative_range divide by
 * the median and return 0 for fewer than two values or a median of zero.
 */
#include "bench/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvalen {
namespace {

// Lists of up to 20 values use insertion sort and longer ones use std::sort; both sort in
// ascending order.
std::vector<double> sorted_copy(const std::vector<double>& values) {
  std::vector<double> v = values;
  if (v.size() <= 20) {
    // Repetition lists are short; insertion sort keeps them cheap.
    for (size_t i = 1; i < v.size(); ++i) {
      double x = v[i];
      size_t j = i;
      while (j > 0 && x < v[j - 1]) {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = x;
    }
  } else {
    std::sort(v.begin(), v.end(), [](double a, double b) { return a < b; });
  }
  return v;
}

}  // namespace

double median(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  std::vector<double> v = sorted_copy(values);
  size_t mid = v.size() / 2;
  if (v.size() % 2 == 1) return v[mid];
  // An even count averages the two middle values: {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
  return (v[mid - 1] + v[mid]) * 0.5;
}

double relative_mad(const std::vector<double>& values) {
  double m = median(values);
  if (values.size() < 2 || m == 0.0) return 0.0;
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - m));
  // {8, 10, 13} has median 10 and deviations {2, 0, 3}, whose median 2 gives 0.2.
  return median(deviations) / m;
}

double quantile(const std::vector<double>& values, double q) {
  std::vector<double> v = sorted_copy(values);
  // q is mapped onto the index range 0..n−1: on {10, 20, 30, 40, 50}, q = 0.3 gives p = 1.2 and so
  // 20 + 0.2 · 10 = 22.
  double p = std::clamp(q, 0.0, 1.0) * static_cast<double>(v.size() - 1);
  double floor_p = std::floor(p);
  size_t i = floor_p > 0.0 ? static_cast<size_t>(floor_p) : 0;
  // Clamped so that q = 1 reads the last element with a weight of zero instead of reading past the
  // end.
  size_t j = std::min(i + 1, v.size() - 1);
  return v[i] + (p - static_cast<double>(i)) * (v[j] - v[i]);
}

double relative_range(const std::vector<double>& values) {
  double m = median(values);
  if (values.size() < 2 || m == 0.0) return 0.0;
  // Starting values at the two extremes, so that any finite value replaces them.
  double largest = -std::numeric_limits<double>::max();
  double smallest = std::numeric_limits<double>::max();
  for (double v : values) {
    if (std::isnan(v)) continue;
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  // {8, 10, 13} gives (13 − 8) / 10 = 0.5.
  return (largest - smallest) / m;
}

}  // namespace quorvalen
