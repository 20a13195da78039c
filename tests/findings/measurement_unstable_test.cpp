/*
 * Tests check_measurement_unstable, which turns results flagged unstable into findings grouped by
 * device. Each finding reports the spread against the limits table. For drive results it also
 * names the causes the drive's own readings rule out, which are temperature and foreign traffic.
 * The second argument takes device groups to leave out.
 */
#include <gtest/gtest.h>

#include "findings/rules.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// range_rel and mad_rel are fractions, and the finding shows them as percent, so 0.12 becomes 12.
CoreResult unstable(const char* core, double range_rel, double mad_rel = 0.04) {
  CoreResult r = measured(core);
  r.stable = false;
  r.range_rel = range_rel;
  r.mad_rel = mad_rel;
  return r;
}

TEST(MeasurementUnstable, OneFindingPerDeviceWithItsLimits) {
  RunRecord run;
  CoreResult steady = unstable("cpu_branch_1t", 0.5);
  steady.stable = true;
  run.results = {steady, unstable("cpu_mem_lat_1t_ccd0", 0.09), unstable("cpu_mem_lat_1t_ccd1", 0.12),
                 unstable("cpu_mem_lat_nt", 0.12), unstable("gpu_new_kernel", 0.3)};
  // Of the unstable processor results, ccd1 is chosen ahead of the equally wide nt result. The
  // steady result is ignored despite its range of 0.5.
  auto found = check_measurement_unstable(run, {});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].finding.params, params({{"core", S("cpu_mem_lat_1t_ccd1")},
                                             {"repeats", U(5)},
                                             {"mad_percent", F(4.0)},
                                             {"range_percent", F(12.0)},
                                             {"mad_max_percent", F(8.0)},
                                             {"range_max_percent", F(12.0)},
                                             {"excluded_temp_c", N()},
                                             {"excluded_temp_warn_c", N()},
                                             {"excluded_foreign_mb", N()},
                                             {"excluded_own_mb", N()}}));
  // The weight equals the range in percent.
  EXPECT_DOUBLE_EQ(found[0].weight, 12.0);
  EXPECT_EQ(found[0].finding.severity, "info");
  // A kernel the limits table lacks has no limits to name.
  EXPECT_EQ(*found[1].finding.params.find("mad_max_percent"), N());
  EXPECT_EQ(*found[1].finding.params.find("range_max_percent"), N());

  // Listing cpu in the second argument leaves a single finding.
  EXPECT_EQ(check_measurement_unstable(run, {"cpu"}).size(), 1u);
}

TEST(MeasurementUnstable, NamesTheCausesADriveRulesOut) {
  struct Case {
    std::int32_t load, warn;
    std::uint64_t io, foreign;
    bool temp_out, foreign_out;
  };
  // A drive at least 10 °C below its warning point rules temperature out. 5 MB of foreign traffic
  // against 1000 MB of its own rules foreign load out, 10 MB does not, and no traffic at all rules
  // nothing out.
  const Case cases[] = {
      {50, 70, 1000, 5, true, true},
      {61, 70, 1000, 10, false, false},
      {60, 70, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    RunRecord run;
    Storage d;
    d.tested = true;
    d.temp_load_c = c.load;
    d.temp_warn_c = c.warn;
    d.io_mb = c.io;
    d.foreign_mb = c.foreign;
    // The empty drive in front makes the _d1 suffix select the second drive.
    run.hardware.storage = {Storage{}, d};
    run.results = {unstable("ssd_seq_read_d1", 0.2)};
    auto found = check_measurement_unstable(run, {});
    ASSERT_EQ(found.size(), 1u);
    const JsonValue& p = found[0].finding.params;
    EXPECT_EQ(*p.find("excluded_temp_c"), c.temp_out ? U(c.load) : N()) << c.load;
    EXPECT_EQ(*p.find("excluded_temp_warn_c"), c.temp_out ? U(c.warn) : N()) << c.load;
    EXPECT_EQ(*p.find("excluded_foreign_mb"), c.foreign_out ? U(c.foreign) : N()) << c.foreign;
    EXPECT_EQ(*p.find("excluded_own_mb"), c.foreign_out ? U(c.io) : N()) << c.foreign;
    EXPECT_EQ(*p.find("range_max_percent"), F(15.0));
  }
}

}  // namespace
}  // namespace quorvalen
