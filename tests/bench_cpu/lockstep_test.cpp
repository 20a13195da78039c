#include "bench/cpu/lockstep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "bench/cpu/memory_bandwidth.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

using std::chrono::milliseconds;

TEST(Lockstep, AllThreadsMakeTheSamePasses) {
  std::atomic<uint64_t> refusals{0};
  auto runs = run_lockstep_passes(3, {}, refusals, milliseconds(20), [](uint64_t j) {
    std::this_thread::sleep_for(milliseconds(1 + j));
    return 100.0;
  });
  ASSERT_EQ(runs.size(), 3u);
  double last_end = 0;
  for (const auto& events : runs) {
    ASSERT_TRUE(events.has_value());
    EXPECT_EQ(events->size(), runs[0]->size());
    last_end = std::max(last_end, events->back().end_s);
  }
  // The decision is taken after the slowest thread's pass; a faster thread may have ended its
  // last pass long before when the machine is loaded.
  EXPECT_GE(last_end, 0.02 - 0.004);
  // Every pass begins after the slowest thread ended the one before.
  for (size_t i = 1; i < runs[0]->size(); ++i) EXPECT_GE((*runs[0])[i].start_s, (*runs[2])[i - 1].end_s);
}

TEST(Lockstep, AThrowingThreadLeavesAndTheOthersFinish) {
  set_fatal_hook([](const FatalInfo&) {});
  std::atomic<uint64_t> refusals{0};
  std::atomic<int> passes_of_one{0};
  // Long enough for the third pass even on a loaded machine.
  auto runs =
      run_lockstep_passes(3, {std::nullopt, PlannedProcessor{0, 64}}, refusals, milliseconds(300), [&](uint64_t j) {
        if (j == 1 && ++passes_of_one == 3) throw std::runtime_error("kaputt");
        std::this_thread::sleep_for(milliseconds(1));
        return 1.0;
      });
  set_fatal_hook(nullptr);
  EXPECT_TRUE(runs[0].has_value());
  EXPECT_FALSE(runs[1].has_value());
  EXPECT_TRUE(runs[2].has_value());
  // The others got through the pass in which the thrower left: nobody waits for it.
  EXPECT_GE(runs[0]->size(), 3u);
  EXPECT_EQ(refusals.load(), 1u);
}

TEST(Lockstep, CombinesOnlyProperLockstep) {
  std::vector<std::vector<StreamEvent>> lockstep{{{0, 1, 10}, {1.5, 2, 10}}, {{0.2, 1.2, 5}, {1.6, 2.5, 5}}};
  auto combined = combine_lockstep_events(lockstep);
  ASSERT_EQ(combined.size(), 2u);
  EXPECT_DOUBLE_EQ(combined[0].start_s, 0);
  EXPECT_DOUBLE_EQ(combined[0].end_s, 1.5);
  EXPECT_DOUBLE_EQ(combined[0].bytes, 15);
  EXPECT_DOUBLE_EQ(combined[1].end_s, 2.5);

  // Pass 1 of the first thread starts before pass 0 of the second has ended.
  std::vector<std::vector<StreamEvent>> overlapping{{{0, 1, 10}, {1.1, 2, 10}}, {{0, 1.2, 5}, {1.3, 2.5, 5}}};
  EXPECT_EQ(combine_lockstep_events(overlapping).size(), 4u);
  std::vector<std::vector<StreamEvent>> uneven{{{0, 1, 10}}, {{0, 1, 5}, {1, 2, 5}}};
  EXPECT_EQ(combine_lockstep_events(uneven).size(), 3u);
}

TEST(MemBwSegmentLength, RepresentativeRunOfEqualOnes) {
  const Dauer second = std::chrono::seconds(1);
  std::vector<MemBwRunRecord> log{
      {1, 1.2, 50, milliseconds(1200)},  // the warm-up never matches
      {10, 1.09, 9, second},
      {10, 1.05, 10, second},
      {10, 1.01, 12, second},
  };
  EXPECT_DOUBLE_EQ(*representative_segment_s(log, second, 10), 0.105);
  EXPECT_DOUBLE_EQ(*representative_segment_s(log, milliseconds(500), 10), 0.05);
  EXPECT_FALSE(representative_segment_s(log, second, 0).has_value());
}

}  // namespace
}  // namespace quorvalen
