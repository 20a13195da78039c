/*
 * Tests ableiten, which runs every finding rule over one RunRecord and returns the findings to
 * report. The cases fix how contenders compete for the MAX_FINDINGS slots. Environment and
 * inventory findings are admitted before drive and measurement findings, and the remaining slots
 * go to the heaviest contenders. The final list is ordered by rank before weight, and ties keep
 * rule order. Specific throttling findings replace the generic ones for the same device, and the
 * all-clear finding needs at least one measured result.
 */
#include <gtest/gtest.h>

#include "findings/engine.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// Each drive is named after its fill level, so the device parameter shows which drives were
// admitted.
Storage full_drive(std::uint32_t fill) {
  Storage d;
  d.model = "drive " + std::to_string(fill);
  d.fill_percent = fill;
  return d;
}

TEST(Ableiten, NothingFoundDependsOnWhetherAnythingWasMeasured) {
  RunRecord run{};
  run.hardware.cpu.slug = "known";
  // With a known processor and no results or hardware, nothing is reported, not even the all-clear
  // finding.
  EXPECT_TRUE(ableiten(run).empty());
  run.results.push_back(measured("cpu_int_scalar_1t"));
  std::vector<Finding> found = ableiten(run);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Finding{"all_within_expectation", "info", JsonValue::object()}));
}

TEST(Ableiten, KeepsTheSixStrongestContenders) {
  RunRecord run{};
  run.hardware.cpu.slug = "known";
  // Seven drives compete for six slots. The 91 % drive, the weakest, is left out, and the rest
  // come back strongest first.
  for (std::uint32_t fill : {91, 97, 92, 96, 93, 95, 94}) run.hardware.storage.push_back(full_drive(fill));
  std::vector<Finding> found = ableiten(run);
  ASSERT_EQ(found.size(), MAX_FINDINGS);
  std::vector<std::string> devices;
  for (const Finding& f : found) devices.push_back(f.params.find("device")->as_string());
  EXPECT_EQ(devices,
            (std::vector<std::string>{"drive 97", "drive 96", "drive 95", "drive 94", "drive 93", "drive 92"}));
}

TEST(Ableiten, EnvironmentAndInventoryAreAdmittedFirst) {
  RunRecord run{};
  run.system.background_load = 0.5;
  run.system.power_source = "battery";
  run.system.power_plan = "power_saver";
  run.system.vm = true;  // weight 30, rank 2
  // The processor has no slug: unknown_model, weight 10, rank 2.
  for (std::uint32_t fill : {91, 92, 93, 94, 95, 96}) run.hardware.storage.push_back(full_drive(fill));
  // Four environment and inventory findings take their slots first. That leaves two slots for the
  // six drives, and they go to the two fullest.
  std::vector<Finding> found = ableiten(run);
  EXPECT_EQ(codes_of(found), (std::vector<std::string>{"power_saving_env", "background_load", "storage_nearly_full",
                                                       "storage_nearly_full", "vm_detected", "unknown_model"}));
  EXPECT_EQ(*found[2].params.find("device"), S("drive 96"));
  EXPECT_EQ(*found[3].params.find("device"), S("drive 95"));
}

TEST(Ableiten, RankDecidesBeforeWeightAndTiesKeepRuleOrder) {
  RunRecord run{};
  run.hardware.cpu.slug = "known";
  Storage busy = full_drive(99);  // nearly full: rank 1, weight 9
  busy.tested = true;
  busy.io_mb = 1000;
  busy.foreign_mb = 101;  // foreign load: rank 0, weight 10.1
  run.hardware.storage.push_back(busy);
  run.results.push_back(measured("cpu_fp_simd_nt", {100, 91}));  // drop 9, rank 1, before the drive rules
  std::vector<Finding> found = ableiten(run);
  // Foreign load ranks 0, so it leads. The two rank-1 findings tie on weight 9, so the drop keeps
  // its place ahead of the drive rule.
  EXPECT_EQ(codes_of(found),
            (std::vector<std::string>{"storage_foreign_load", "throughput_drop", "storage_nearly_full"}));
}

TEST(Ableiten, HotDriveAndThrottledCardLoseTheirGenericFindings) {
  RunRecord run{};
  run.hardware.cpu.slug = "known";
  Storage hot;
  hot.is_system = true;
  hot.tested = true;
  hot.temp_load_c = 66;
  hot.temp_warn_c = 70;
  run.hardware.storage.push_back(hot);
  Gpu card;
  card.measured = true;
  card.slug = "known";
  run.hardware.gpu.push_back(card);
  TelemetrySource source;
  source.gpu_index = 0;
  source.throttle_reasons = {{"thermal", 4}};
  run.telemetry.gpu.push_back(source);
  run.telemetry.samples = 10;
  CoreResult drive_result = measured("ssd_seq_read", {100, 94});  // below the thermal finding's 8 %
  drive_result.stable = false;
  CoreResult card_result = measured("gpu_mem_linear", {100, 80});
  card_result.stable = false;
  CoreResult cpu_result = measured("cpu_crypto_1t");
  cpu_result.stable = false;
  run.results = {drive_result, card_result, cpu_result};

  // The card's 20 % drop and the drive's unstable result give no findings of their own. Only the
  // card's throttle finding and the processor's instability remain.
  std::vector<Finding> found = ableiten(run);
  EXPECT_EQ(codes_of(found), (std::vector<std::string>{"gpu_thermal_throttle", "measurement_unstable"}));
  EXPECT_EQ(*found[1].params.find("core"), S("cpu_crypto_1t"));
  // A second call on the same run must return an identical list.
  EXPECT_EQ(ableiten(run), found);
}

}  // namespace
}  // namespace quorvalen
