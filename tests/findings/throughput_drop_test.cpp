/*
 * Tests for segment drops and the throughput_drop rule. segment_drop_percent compares the start
 * and the end of a result's segments, and turns the sign round for results where lower is better.
 * For drive kernels with a counting quantum, it ignores drops within two counting steps.
 * check_throughput_drop keeps one finding per device: the largest drop at or above 8 %, skipping
 * withdrawn devices. rounded and percent_one_decimal give the one-decimal values seen in the
 * params.
 */
#include <gtest/gtest.h>

#include "findings/rules.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// Ten segments that fall from 100 to 90. The tests expect a 10 % drop for them.
const std::vector<double> FALLING = {100, 100, 100, 98, 96, 94, 92, 91, 90, 90};

TEST(SegmentDrop, ComparesTheLastThirdWithTheFirst) {
  struct Case {
    const char* name;
    std::vector<double> segments;
    bool higher_is_better;
    std::optional<double> drop;
  };
  // One segment gives 0. No segments, or a start that is zero or negative, gives no value, since
  // there is nothing to divide by. For lower-is-better results a falling series is an improvement,
  // so the value is negative.
  const Case cases[] = {
      {"ten segments", FALLING, true, 10.0},
      {"latency gets better", FALLING, false, -10.0},
      {"two segments", {100, 90}, true, 10.0},
      {"one segment", {100}, true, 0.0},
      {"no segments", {}, true, std::nullopt},
      {"first third zero", {0, 0, 0, 5, 5, 5}, true, std::nullopt},
      {"first third negative", {-1, 5, 5}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    CoreResult r = measured("cpu_fp_simd_nt", c.segments, c.higher_is_better);
    EXPECT_EQ(segment_drop_percent(r), c.drop) << c.name;
  }
}

// With 0.1 s segments and a median of 100, one request is 10 %. The drop from 100 to 80 is 20 %,
// exactly two steps, so it is cancelled. From 1000 to 799 it is 20.1 % and stands unchanged.
TEST(SegmentDrop, DriveDropsWithinTwoCountingStepsAreNoDrop) {
  CoreResult r = measured("ssd_rand4k_qd1_d1", {100, 50, 80});
  r.params.segment_s = 0.1;
  r.median = 100.0;  // one request is 10 % of a segment's count
  EXPECT_DOUBLE_EQ(*count_quantum_percent(r), 10.0);
  EXPECT_EQ(segment_drop_percent(r), std::nullopt);
  r.segments = {1000, 500, 799};
  EXPECT_NEAR(*segment_drop_percent(r), 20.1, 1e-9);

  // Without a segment length, a usable median or a quantum the plain drop stands.
  r.segments = {100, 50, 80};
  // Each change removes one input of the quantum: the segment length, a usable median, or a kernel
  // that has a counting quantum. In each case the plain 20 % is expected.
  for (auto change :
       {+[](CoreResult& x) { x.params.segment_s.reset(); }, +[](CoreResult& x) { x.params.segment_s = 0.0; },
        +[](CoreResult& x) { x.median = 0.0; }, +[](CoreResult& x) { x.core = "cpu_compress_1t"; }}) {
    CoreResult copy = r;
    change(copy);
    EXPECT_NEAR(*segment_drop_percent(copy), 20.0, 1e-9) << copy.core;
  }
}

// The latency result falls too, but for it that is an improvement, so only the FP result is
// reported. With 1 s segments the drop is placed at 5000 ms. The weight equals the drop.
TEST(ThroughputDrop, ReportsTheWorstResultPerDevice) {
  RunRecord run;
  CoreResult fp = measured("cpu_fp_simd_nt", FALLING);
  fp.params.segment_s = 1.0;
  run.results.push_back(fp);
  run.results.push_back(measured("cpu_mem_lat_1t", FALLING, false));
  std::vector<RankedFinding> found = check_throughput_drop(run, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].finding.code, "throughput_drop");
  EXPECT_EQ(found[0].finding.severity, "warn");
  EXPECT_EQ(found[0].finding.params,
            params({{"core", S("cpu_fp_simd_nt")}, {"drop_percent", F(10.0)}, {"after_ms", U(5000)}}));
  EXPECT_EQ(found[0].rank, 1);
  EXPECT_TRUE(found[0].contends);
  EXPECT_DOUBLE_EQ(found[0].weight, 10.0);
}

// Every result but the first keeps its ssd_seq_read_d1 name, and the first is renamed to
// ssd_seq_write_d1. The tests still expect one finding, so both kernels count as the same drive.
TEST(ThroughputDrop, BoundariesAndChoiceAmongResults) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> drives;  // segments of ssd_seq_read_d1 results, in order
    std::optional<std::size_t> chosen;
    JsonValue drop_percent;
  };
  const Case cases[] = {
      {"7.99 is no drop", {{100, 92.01}}, std::nullopt, N()},
      {"exactly 8 is a drop", {{100, 92}}, 0, F(8.0)},
      {"larger drop wins", {{100, 91}, {100, 88}}, 1, F(12.0)},
      {"equal drops keep the first", {{100, 88}, {100, 88}}, 0, F(12.0)},
      {"12.345 rounds to 12.3", {{100, 87.655}}, 0, F(12.3)},
  };
  for (const Case& c : cases) {
    RunRecord run;
    for (const auto& segments : c.drives) run.results.push_back(measured("ssd_seq_read_d1", segments));
    run.results[0].core = "ssd_seq_write_d1";
    std::vector<RankedFinding> found = check_throughput_drop(run, {});
    if (!c.chosen) {
      EXPECT_TRUE(found.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(*found[0].finding.params.find("core"), S(run.results[*c.chosen].core)) << c.name;
    EXPECT_EQ(*found[0].finding.params.find("drop_percent"), c.drop_percent) << c.name;
    // Without segment_s there is no time of the drop.
    EXPECT_EQ(*found[0].finding.params.find("after_ms"), N()) << c.name;
  }
}

// The withdrawn list names devices. Withdrawing "ssd" and "gpu_g1" leaves nothing. Withdrawing
// only "ssd" leaves the GPU result.
TEST(ThroughputDrop, WithdrawnDeviceGivesNothing) {
  RunRecord run;
  run.results.push_back(measured("ssd_seq_read", {100, 80}));
  run.results.push_back(measured("gpu_fp32_fma_g1", {100, 80}));
  EXPECT_TRUE(check_throughput_drop(run, {"ssd", "gpu_g1"}).empty());
  EXPECT_EQ(check_throughput_drop(run, {"ssd"}).size(), 1u);
}

// percent_one_decimal takes a fraction, so 0.151 becomes 15.1. A non-finite value rounds to null.
TEST(Rounding, HalvesGoAwayFromZero) {
  EXPECT_EQ(rounded(12.25, 1), F(12.3));
  EXPECT_EQ(rounded(-12.25, 1), F(-12.3));
  EXPECT_EQ(rounded(2.5, 0), F(3.0));
  EXPECT_EQ(rounded(std::numeric_limits<double>::infinity(), 1), N());
  EXPECT_EQ(percent_one_decimal(0.151), F(15.1));
}

}  // namespace
}  // namespace quorvalen
