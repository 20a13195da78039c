/*
 * Tests for the storage rules: thermal throttling on a hot drive, foreign traffic on a tested
 * drive, and drives that are nearly full. Each test builds a RunRecord with one Storage entry and,
 * where needed, measured results. It then calls one check function and compares the finding's
 * params, weight and rank with fixed values. The thermal tests also call is_hot_drive directly to
 * pin down the five-degree band below the warning temperature.
 */
#include <gtest/gtest.h>

#include "findings/rules.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// Gives a drive marked as tested, with the default model name. Passing nullptr leaves the model
// unset, and the foreign-load test then expects the device to be reported as "storage".
Storage drive(const char* model = "Samsung SSD 990 PRO 2TB") {
  Storage d;
  if (model) d.model = model;
  d.tested = true;
  return d;
}

// The load temperature of 68 is within five degrees of the warning at 70, so the drive counts as
// hot. The segments fall from 2000 to 1500, which is (2000 - 1500) / 2000 = 25 %, reported as
// drop_percent.
TEST(StorageThermalThrottle, HotDriveThatSlowsDown) {
  RunRecord run;
  Storage d = drive();
  d.is_system = true;
  d.temp_c = 41;
  d.temp_load_c = 68;
  d.temp_warn_c = 70;
  run.hardware.storage.push_back(d);
  run.results.push_back(measured("ssd_seq_write", {2000, 1500}));
  auto found = check_storage_thermal_throttle(run);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].finding.params, params({{"device", S("Samsung SSD 990 PRO 2TB")},
                                             {"temp_load_c", U(68)},
                                             {"temp_warn_c", U(70)},
                                             {"temp_idle_c", U(41)},
                                             {"drop_percent", F(25.0)}}));

  // A drop on few counted requests still counts: the counting quantum does not apply here.
  run.results[0] = measured("ssd_rand4k_qd1", {100, 85});
  // With 0.1 s segments and a median of 100, one request is 10 % of a segment, so a 15 % drop is
  // within two counting steps. segment_drop_percent would drop it, but this rule still reports it.
  run.results[0].params.segment_s = 0.1;
  ASSERT_EQ(check_storage_thermal_throttle(run).size(), 1u);

  // A 6 % drop on a hot drive is below what the rule reports.
  run.results[0] = measured("ssd_seq_write", {100, 94});
  EXPECT_TRUE(check_storage_thermal_throttle(run).empty());
}

// The cases cover both edges of the band. 65 against 70 is exactly five below and is hot. 65
// against 71 is six below and is not. A load above the warning is hot. An untested drive is never
// hot.
TEST(StorageThermalThrottle, HotMeansWithinFiveDegreesOfTheWarning) {
  struct Case {
    std::int32_t load;
    std::int32_t warn;
    bool tested;
    bool hot;
  };
  for (Case c :
       {Case{65, 70, true, true}, Case{65, 71, true, false}, Case{72, 70, true, true}, Case{69, 70, false, false}}) {
    Storage d = drive();
    d.temp_load_c = c.load;
    d.temp_warn_c = c.warn;
    d.tested = c.tested;
    EXPECT_EQ(is_hot_drive(d), c.hot) << c.load << "/" << c.warn;
  }
  // With its temperatures left at their defaults, the drive is not hot.
  EXPECT_FALSE(is_hot_drive(drive()));
}

// Cases: 150 of 2000 MB is 7.5 % and gives nothing. 200 of 2000 MB is exactly 10 % and gives
// weight 10. Foreign traffic with no own traffic has no percent and weight 100. No traffic at all
// gives nothing. An untested drive gives nothing.
TEST(StorageForeignLoad, ReportsTrafficOfAtLeastATenthOfTheOwn) {
  // clang-format off
  struct Case { bool tested; std::uint64_t io; std::uint64_t foreign; bool found; JsonValue percent; double weight; };
  // clang-format on
  const Case cases[] = {
      {true, 2000, 150, false, N(), 0}, {true, 2000, 200, true, F(10.0), 10.0}, {true, 0, 5, true, N(), 100.0},
      {true, 0, 0, false, N(), 0},      {false, 2000, 2000, false, N(), 0},
  };
  for (const Case& c : cases) {
    RunRecord run;
    Storage d = drive(nullptr);
    d.tested = c.tested;
    d.io_mb = c.io;
    d.foreign_mb = c.foreign;
    run.hardware.storage.push_back(d);
    auto found = check_storage_foreign_load(run);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.io << "/" << c.foreign;
    if (!c.found) continue;
    EXPECT_EQ(found[0].finding.params, params({{"device", S("storage")},
                                               {"foreign_mb", U(c.foreign)},
                                               {"own_mb", U(c.io)},
                                               {"foreign_percent", c.percent}}));
    // The weight equals the foreign percentage, or 100 when there is no own traffic to divide by.
    EXPECT_DOUBLE_EQ(found[0].weight, c.weight);
    EXPECT_EQ(found[0].rank, 0);
  }
}

// The threshold is strictly above 90 %. Removable drives are skipped, but an untested fixed drive
// is still reported. The weight is the number of points above 90, so 91 gives 1.
TEST(StorageNearlyFull, FixedDrivesAboveNinetyPercent) {
  struct Case {
    std::uint32_t fill;
    bool removable;
    bool tested;
    bool found;
  };
  for (Case c : {Case{90, false, true, false}, Case{91, false, true, true}, Case{99, true, true, false},
                 Case{95, false, false, true}}) {
    RunRecord run;
    Storage d = drive();
    d.fill_percent = c.fill;
    d.removable = c.removable;
    d.tested = c.tested;
    run.hardware.storage.push_back(d);
    auto found = check_storage_nearly_full(run);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.fill;
    if (!c.found) continue;
    EXPECT_EQ(
        found[0].finding.params,
        params({{"fill_percent", U(c.fill)}, {"device", S("Samsung SSD 990 PRO 2TB")}, {"threshold_percent", U(90)}}));
    EXPECT_DOUBLE_EQ(found[0].weight, c.fill - 90.0);
  }
}

}  // namespace
}  // namespace quorvalen
