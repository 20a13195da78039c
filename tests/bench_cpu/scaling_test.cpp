/*
 * Tests the scaling curve. scaling_thread_counts picks doubling thread counts up to the maximum.
 * scaling_processor_order lays out the processors of a topology: first one thread per core, then
 * the second threads, with the core holding processor 0 last at each level, groups taking turns
 * and the faster class first. It also returns a text that names this order. measure_scaling
 * measures the curve, reports the binding through a line callback, and falls back to unbound with
 * a reason when binding fails or the topology is too small.
 */
#include "bench/cpu/scaling.h"

#include <gtest/gtest.h>

#include "fixture_topology.h"

namespace quorvalen {
namespace {

// Drops the groups and keeps only the processor numbers, for comparing the order.
std::vector<uint32_t> numbers(const ProcessorOrder& order) {
  std::vector<uint32_t> out;
  for (const PlannedProcessor& p : order.processors) out.push_back(p.number);
  return out;
}

TEST(ScalingCurve, ThreadCounts) {
  // Counts double from 1 while they stay below the maximum. A maximum that is not a power of two,
  // such as 12, is appended after 8.
  EXPECT_EQ(scaling_thread_counts(16), (std::vector<uint64_t>{1, 2, 4, 8, 16}));
  EXPECT_EQ(scaling_thread_counts(12), (std::vector<uint64_t>{1, 2, 4, 8, 12}));
  EXPECT_EQ(scaling_thread_counts(2), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(scaling_thread_counts(1), (std::vector<uint64_t>{1}));
}

TEST(ScalingCurve, CoresFirstThenSecondThreadsSystemCoreLast) {
  std::vector<uint64_t> cores;
  // The mask 3 << 2k gives core k the processors 2k and 2k+1: eight cores with two threads each.
  for (int k = 0; k < 8; ++k) cores.push_back(3ULL << (2 * k));
  auto order = scaling_processor_order({fixture_group("alle", cores)});
  ASSERT_TRUE(order.has_value());
  // First threads of cores 1 to 7 come first, then core 0's first thread (processor 0). The second
  // threads follow in the same pattern, ending with processor 1.
  EXPECT_EQ(numbers(*order), (std::vector<uint32_t>{2, 4, 6, 8, 10, 12, 14, 0, 3, 5, 7, 9, 11, 13, 15, 1}));
  EXPECT_EQ(order->text, "kerne-dann-smt,abwechselnd,alle:8k16t");
}

TEST(ScalingCurve, EqualGroupsTakeTurns) {
  // A in processor group 0 holds processor 0; B is in processor group 1.
  auto order = scaling_processor_order(
      {fixture_group("ccd0", {0x1, 0x2}, 32768, 0), fixture_group("ccd1", {0x1, 0x2}, 32768, 1)});
  ASSERT_TRUE(order.has_value());
  std::vector<std::pair<uint16_t, uint32_t>> got;
  for (const PlannedProcessor& p : order->processors) got.push_back({p.group, p.number});
  // Each group has two single-thread cores, and the groups alternate. Processor 0 of group 0 moves
  // to the end of group 0's turns, so group 0 starts with 1.
  EXPECT_EQ(got, (std::vector<std::pair<uint16_t, uint32_t>>{{0, 1}, {1, 0}, {0, 0}, {1, 1}}));
  EXPECT_EQ(order->text, "kerne-dann-smt,abwechselnd,ccd0:2k2t+ccd1:2k2t");
}

TEST(ScalingCurve, FasterClassFirstForEveryLevel) {
  // Performance cores with two threads (class 1), efficiency cores with one (class 0).
  auto order = scaling_processor_order({fixture_group("e-kerne", {0x10, 0x20}, std::nullopt, 0, 0),
                                        fixture_group("p-kerne", {0x3, 0xC}, std::nullopt, 0, 1)});
  ASSERT_TRUE(order.has_value());
  // The p-cores are {0,1} and {2,3}, the e-cores {4} and {5}. First threads go p-cores first (2,
  // then 0 as the system core), then the e-cores 4 and 5. The second level holds only the p-cores'
  // 3 and 1.
  EXPECT_EQ(numbers(*order), (std::vector<uint32_t>{2, 0, 4, 5, 3, 1}));
  EXPECT_EQ(order->text, "kerne-dann-smt,abwechselnd,p-kerne:2k4t+e-kerne:2k2t");
}

TEST(ScalingCurve, IncompleteTopologyAndManyGroups) {
  // An empty topology, or a group without cores, gives no order.
  EXPECT_FALSE(scaling_processor_order({}).has_value());
  EXPECT_FALSE(scaling_processor_order({fixture_group("alle", {})}).has_value());
  CpuTopology nine;
  // With nine groups, the text counts the groups and totals the cores and threads instead of
  // naming each group.
  for (int i = 0; i < 9; ++i) nine.push_back(fixture_group("ccd" + std::to_string(i), {1ULL << i}, 1024));
  EXPECT_EQ(scaling_processor_order(nine)->text, "kerne-dann-smt,abwechselnd,9gruppen:9k9t");
}

// Keeps measurements short for tests: 20 ms and 4 sections.
Geruest quick() {
  Geruest g;
  g.dauer = std::chrono::milliseconds(20);
  g.abschnitte = 4;
  return g;
}

TEST(ScalingCurve, RefusedBindingMeasuresUnbound) {
  std::vector<std::string> lines;
  // Processor 64 of group 0 cannot be named: the trial binding fails.
  auto curve = measure_scaling(quick(), 2, [&](const std::string& l) { lines.push_back(l); },
                               {fixture_group("alle", {1ULL << 63, 0x1})});
  // The curve is still measured, unbound, at 1 and 2 threads. Its params keep simd_bits but leave
  // threads unset, and the variant ends with the refusal reason.
  ASSERT_TRUE(curve.has_value());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(),
            "  ungebunden (verweigert) - die Plattform verweigert die Bindung an mindestens einen Prozessor; der Grund "
            "steht an der Kurve");
  EXPECT_EQ(curve->core, "cpu_fp_simd");
  EXPECT_EQ(curve->unit, "flops_s");
  ASSERT_EQ(curve->points.size(), 2u);
  EXPECT_EQ(curve->points[1].threads, 2u);
  EXPECT_GT(curve->points[1].value, 0);
  const std::string variant = *curve->params.variant;
  EXPECT_EQ(variant.substr(variant.find('@')), "@ungebunden:verweigert");
  EXPECT_TRUE(curve->params.simd_bits.has_value());
  EXPECT_FALSE(curve->params.threads.has_value());
}

TEST(ScalingCurve, TooFewProcessorsInTheTopology) {
  std::vector<std::string> lines;
  auto curve =
      measure_scaling(quick(), 2, [&](const std::string& l) { lines.push_back(l); }, {fixture_group("alle", {0x1})});
  ASSERT_TRUE(curve.has_value());
  EXPECT_NE(lines.front().find("ungebunden (keine-topologie)"), std::string::npos);
  EXPECT_NE(curve->params.variant->find("@ungebunden:keine-topologie"), std::string::npos);
}

TEST(ScalingCurve, BoundOnTwoRealProcessors) {
  const std::optional<CoreGroup> pair = allowed_pair_group();
  // Skips instead of failing on machines or under limits that allow fewer than two processors.
  if (!pair) GTEST_SKIP() << "needs two processors to run on";
  std::vector<std::string> lines;
  auto curve = measure_scaling(quick(), 2, [&](const std::string& l) { lines.push_back(l); }, {*pair});
  ASSERT_TRUE(curve.has_value());
  EXPECT_EQ(lines.front(), "  gebunden: kerne-dann-smt,abwechselnd,alle:2k2t");
  ASSERT_EQ(curve->points.size(), 2u);
  // On a busy machine a stage may fail twice and the curve go unbound; it names why.
  const std::string variant = *curve->params.variant;
  const std::string binding = variant.substr(variant.find('@') + 1);
  // rfind with position 0 checks only for the prefix, so any unbound reason is accepted.
  EXPECT_TRUE(binding == "kerne-dann-smt,abwechselnd,alle:2k2t" || binding.rfind("ungebunden:", 0) == 0) << binding;
}

}  // namespace
}  // namespace quorvalen
