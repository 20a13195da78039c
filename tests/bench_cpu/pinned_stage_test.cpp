/*
 * Tests the pinned stage. judge_stall weighs each thread's segments against the other threads and
 * reports lost work as a Stillstand failure. stage_failure_key and stage_failure_text turn each
 * failure kind into a key and a German message. run_pinned_threads builds one kernel per slot with
 * a maker, pins each thread, runs them together and returns either a StageResult with the combined
 * rate or a StageFailure. Passing no StageLimits lets a refused pin pass instead of failing the
 * stage.
 */
#include "bench/cpu/pinned_stage.h"

#include <gtest/gtest.h>

#include "fake_kern.h"
#include "plattform/affinity.h"

namespace quorvalen {
namespace {

using std::chrono::milliseconds;

TEST(StallCheck, NormalisedSegmentsAgainstTheOtherThreads) {
  const StageLimits limits;
  std::vector<double> steady(10, 100.0);
  std::vector<double> half(10, 50.0);
  // A slower core is not a stalled one.
  EXPECT_FALSE(judge_stall({steady, half}, limits).has_value());

  std::vector<double> gaps = steady;
  // Three of ten segments go to zero in thread 1, so that thread loses 0.3 of its work.
  gaps[2] = gaps[5] = gaps[8] = 0;
  auto failure = judge_stall({steady, gaps}, limits);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, StageFailure::Stillstand);
  EXPECT_NEAR(failure->lost_share, 0.15, 1e-12);  // 0.3 of one of two equal weights
  EXPECT_EQ(failure->worst_thread, 1u);

  // A thread that never ran keeps its full loss at the others' median weight.
  auto dead = judge_stall({steady, std::vector<double>(10, 0.0), steady}, limits);
  ASSERT_TRUE(dead.has_value());
  // Thread 1 loses all of its work and counts with the same weight as the two steady threads: 1 of
  // 3.
  EXPECT_NEAR(dead->lost_share, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(dead->worst_thread, 1u);

  // A single thread that never produced anything has lost the whole stage.
  auto nothing = judge_stall({std::vector<double>(3, 0.0)}, limits);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_DOUBLE_EQ(nothing->lost_share, 1.0);

  // One running thread is judged against its own median.
  std::vector<double> dip = steady;
  dip[0] = 50;
  auto alone = judge_stall({dip}, limits);
  ASSERT_TRUE(alone.has_value());
  // One segment at 50 against a median of 100 loses half of one segment out of ten: 0.5 / 10 =
  // 0.05.
  EXPECT_NEAR(alone->lost_share, 0.05, 1e-12);
}

TEST(StageFailureText, KeysAndTexts) {
  struct Case {
    StageFailure failure;
    std::string key, text;
  };
  // The Stillstand text prints lost_share as a percent with one decimal (0.1234 gives 12.3) and
  // names worst_thread. The SpaetAngelaufen text prints the delay in milliseconds.
  for (const Case& c : std::vector<Case>{
           {{StageFailure::Verweigert}, "verweigert", "die Plattform hat die Bindung eines Threads verweigert"},
           {{StageFailure::NichtAngelaufen},
            "nicht-angelaufen",
            "ein gebundener Thread hat die Startlinie nicht erreicht"},
           {{StageFailure::SpaetAngelaufen, milliseconds(150)},
            "spaet-angelaufen",
            "ein gebundener Thread lief 150 ms nach dem ersten los"},
           {{StageFailure::Stillstand, {}, 0.1234, 3},
            "stillstand",
            "der Stufe fehlten 12.3 % durch Stillstand, am meisten bei Thread 3"},
       }) {
    EXPECT_EQ(stage_failure_key(c.failure), c.key);
    EXPECT_EQ(stage_failure_text(c.failure), c.text);
  }
}

// Every slot gets a FakeKern with the same values, whatever the slot index.
StageKernelMaker fixed_values(std::vector<double> values) {
  return [values](uint64_t) { return std::make_unique<FakeKern>(values); };
}

TEST(PinnedStage, TotalRateOfAllThreads) {
  const std::vector<uint32_t> allowed = allowed_processors();
  ASSERT_FALSE(allowed.empty());
  // Splits the first allowed processor into a group of 64 and a number within it. For example,
  // processor 70 becomes group 1, number 6.
  const PlannedProcessor first{static_cast<uint16_t>(allowed[0] / 64), allowed[0] % 64};
  // Slot 0 is pinned to a processor this process may use and slot 1 stays unpinned; both report 10
  // and 20.
  auto outcome = run_pinned_threads(fixed_values({10, 20}), {first, std::nullopt}, milliseconds(1), 2, StageLimits{});
  ASSERT_TRUE(std::holds_alternative<StageResult>(outcome)) << stage_failure_text(std::get<StageFailure>(outcome));
  const auto& result = std::get<StageResult>(outcome);
  EXPECT_DOUBLE_EQ(result.value, 30);  // per segment 20 and 40, mean 30
  EXPECT_EQ(result.unit, "ops_s");
  EXPECT_EQ(result.params.variant, "fake");
}

TEST(PinnedStage, RefusedPinFailsOnlyWithLimits) {
  // Number 64 in group 0 cannot be pinned. With StageLimits the refusal fails the stage; without
  // limits the same run still gives a result.
  const std::vector<std::optional<PlannedProcessor>> slots{PlannedProcessor{0, 64}};
  auto judged = run_pinned_threads(fixed_values({1}), slots, milliseconds(1), 1, StageLimits{});
  ASSERT_TRUE(std::holds_alternative<StageFailure>(judged));
  EXPECT_EQ(std::get<StageFailure>(judged).kind, StageFailure::Verweigert);
  EXPECT_TRUE(std::holds_alternative<StageResult>(
      run_pinned_threads(fixed_values({1}), slots, milliseconds(1), 1, std::nullopt)));
}

TEST(PinnedStage, AThreadWithoutKernelFailsTheStartLine) {
  // Slot 1 gets no kernel. The stage fails with NichtAngelaufen even without limits, so a missing
  // kernel is not excused the way a refused pin is.
  auto outcome = run_pinned_threads(
      [](uint64_t i) -> KernBox {
        if (i == 1) return nullptr;
        return std::make_unique<FakeKern>(std::vector<double>{1});
      },
      std::vector<std::optional<PlannedProcessor>>(2), milliseconds(1), 1, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<StageFailure>(outcome));
  EXPECT_EQ(std::get<StageFailure>(outcome).kind, StageFailure::NichtAngelaufen);
}

}  // namespace
}  // namespace quorvalen
