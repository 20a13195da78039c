/*
 * Tests radix_sort_keys, which sorts keys in place and moves each value with its key, using a pool
 * and a reusable SortScratch. Small cases fix stability and which key bits count, random keys are
 * compared against std::stable_sort over several sizes and thread counts, and a last test reuses
 * one scratch.
 */
#include "szenen/physik/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace quorvalen {
namespace {

struct Sorted {
  std::vector<uint32_t> keys;
  std::vector<uint32_t> values;
};

// Each call builds its own pool and scratch, so runs with different thread counts share nothing.
Sorted sort_with(uint64_t threads, std::vector<uint32_t> keys, std::vector<uint32_t> values) {
  auto pool = start_pool(threads, {});
  SortScratch scratch;
  radix_sort_keys(scratch, *pool, keys, values);
  return {keys, values};
}

TEST(RadixSort, SmallCases) {
  struct Case {
    std::vector<uint32_t> keys, values, sorted_keys, sorted_values;
  } cases[] = {
      {{}, {}, {}, {}},
      {{9}, {4}, {9}, {4}},
      {{5, 3, 5}, {0, 1, 2}, {3, 5, 5}, {1, 0, 2}},
      {{(1u << 21) | 1, 0}, {0, 1}, {0, (1u << 21) | 1}, {1, 0}},  // bits above 20 do not count...
      {{(1u << 22) | 2, 3}, {0, 1}, {(1u << 22) | 2, 3}, {0, 1}},  // ...so 2 sorts before 3
  };
  // Only bits 0 to 20 are sorted on, yet keys come back with their upper bits intact; equal keys
  // keep input order, so {5, 3, 5} gives values {1, 0, 2}.
  for (const Case& c : cases) {
    for (uint64_t threads : {1, 3}) {
      Sorted s = sort_with(threads, c.keys, c.values);
      EXPECT_EQ(s.keys, c.sorted_keys);
      EXPECT_EQ(s.values, c.sorted_values);
    }
  }
}

TEST(RadixSort, MatchesStableSortForAnyThreadCount) {
  std::mt19937 random(7);
  // 255 and 257 lie either side of 256, 100000 is narrowed to 64 distinct keys, and all keys are
  // masked to 20 bits, inside the counted range.
  for (uint64_t n : {255u, 257u, 100000u, 800000u}) {
    std::vector<uint32_t> keys(n);
    for (uint32_t& k : keys) k = random() & 0xFFFFF;
    if (n == 100000) {
      for (uint32_t& k : keys) k &= 0x3F;  // many equal keys
    }
    std::vector<uint32_t> values(n);
    std::iota(values.begin(), values.end(), 0);
    // Values are the indices 0..n-1, so the expected output is the index order a stable sort by
    // key gives.
    std::vector<uint32_t> expected = values;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    for (uint64_t threads : {1, 2, 3, 8}) {
      SCOPED_TRACE("n " + std::to_string(n) + " threads " + std::to_string(threads));
      Sorted s = sort_with(threads, keys, values);
      ASSERT_EQ(s.values, expected);
      for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(s.keys[i], keys[expected[i]]);
    }
  }
}

TEST(RadixSort, ScratchIsReusedAcrossCalls) {
  auto pool = start_pool(2, {});
  SortScratch scratch;
  // One scratch across rounds whose largest key changes must carry nothing from one sort into the
  // next.
  for (uint32_t round = 0; round < 3; ++round) {
    std::vector<uint32_t> keys{7 + round, 1, 4};
    std::vector<uint32_t> values{0, 1, 2};
    radix_sort_keys(scratch, *pool, keys, values);
    EXPECT_EQ(keys, (std::vector<uint32_t>{1, 4, 7 + round}));
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 0}));
  }
}

}  // namespace
}  // namespace quorvalen
