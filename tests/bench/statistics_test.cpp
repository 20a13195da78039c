/*
 * Checks the figures from statistics.h on small fixed lists: median, relative MAD, interpolated
 * quantiles and relative range. The cases include an empty list, a zero median and probabilities
 * outside 0 to 1.
 */
#include "bench/statistics.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

struct Case {
  std::vector<double> values;
  double expected;
};

TEST(Statistics, MedianOfShortAndLongLists) {
  std::vector<double> long_list;
  for (int i = 30; i >= 1; --i) long_list.push_back(i);  // above the insertion-sort size
  for (const Case& c :
       std::vector<Case>{{{}, 0.0}, {{3}, 3.0}, {{1, 2, 3, 4}, 2.5}, {{4, 1, 3}, 3.0}, {long_list, 15.5}}) {
    EXPECT_DOUBLE_EQ(median(c.values), c.expected) << c.values.size() << " values";
  }
}

TEST(Statistics, MedianLeavesTheListAlone) {
  std::vector<double> values{3, 1, 2};
  median(values);
  // median must not reorder the caller's list.
  EXPECT_EQ(values, (std::vector<double>{3, 1, 2}));
}

TEST(Statistics, RelativeMad) {
  for (const Case& c :
       std::vector<Case>{{{5}, 0.0}, {{0, 0}, 0.0}, {{1, 2, 3}, 0.5}, {{100, 100, 100, 100, 120}, 0.0}}) {
    EXPECT_DOUBLE_EQ(relative_mad(c.values), c.expected);
  }
  // Divided by the median itself, so a negative median gives a negative figure.
  EXPECT_DOUBLE_EQ(relative_mad({-1, -2, -3}), -0.5);
}

TEST(Statistics, QuantileInterpolatesAndClamps) {
  const std::vector<double> values{5, 3, 1, 4, 2};
  // On the sorted values 1 to 5 the position is p times 4: 0.4 gives 1 + 0.4, and 3.6 gives 4 +
  // 0.6.
  EXPECT_NEAR(quantile(values, 0.1), 1.4, 1e-12);
  EXPECT_NEAR(quantile(values, 0.9), 4.6, 1e-12);
  // Probabilities outside 0 to 1 clamp to the smallest or the largest value.
  EXPECT_DOUBLE_EQ(quantile(values, -0.5), 1.0);
  EXPECT_DOUBLE_EQ(quantile(values, 1.5), 5.0);
  EXPECT_DOUBLE_EQ(quantile({7}, 0.5), 7.0);
}

TEST(Statistics, RelativeRange) {
  // (120 - 100) divided by the median of 100.
  EXPECT_DOUBLE_EQ(relative_range({100, 100, 100, 100, 120}), 0.2);
  EXPECT_DOUBLE_EQ(relative_range({5}), 0.0);
  EXPECT_DOUBLE_EQ(relative_range({0, 0, 1}), 0.0);  // median 0
}

}  // namespace
}  // namespace quorvalen
