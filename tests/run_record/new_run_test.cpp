/*
 * Checks how run records are made and copied. new_run_record fills the version constants and
 * default sections around the three strings it receives. clone_run and the smaller clone helpers
 * give copies whose changes leave the source equal to a fresh sample. system_kurz_from_system
 * takes six fields out of System.
 */
#include <gtest/gtest.h>

#include "run_record/run.h"
#include "sample_run.h"

namespace quorvalen {
namespace {

TEST(NewRunRecord, CarriesVersionConstantsAndDefaults) {
  const quorvalen::Run run = new_run_record("", "", "");
  EXPECT_EQ(run.schema_version, 13u);
  EXPECT_EQ(run.bench_version, 23u);
  EXPECT_EQ(run.client_version, "1.1.2");
  EXPECT_EQ(run.findings_version, 5u);
  // Optional version and section members start absent, and findings_version is set to 5 here.
  EXPECT_FALSE(run.scene_version);
  EXPECT_TRUE(run.run_id.empty() && run.delete_token.empty() && run.started_at.empty());
  EXPECT_EQ(run.duration_s, 0.0);
  EXPECT_EQ(run.system, default_system());
  EXPECT_EQ(run.hardware.memory, default_memory());
  EXPECT_EQ(run.telemetry, Telemetry{});
  EXPECT_TRUE(run.results.empty() && run.findings.empty() && run.flags.empty());
  EXPECT_FALSE(run.scaling || run.diagnostics || run.scenes);
}

TEST(RunCopies, ShareNothingWithTheirSource) {
  const quorvalen::Run source = testing_sample::full_run();
  quorvalen::Run copy = clone_run(source);
  EXPECT_EQ(copy, source);
  // Each change reaches a different depth: a string, a vector, a list element, a finding parameter
  // and telemetry. The final comparison therefore shows that none of these is shared with source.
  copy.delete_token = "in the .token file next to this run";
  copy.hardware.cpu.isa.push_back("sha");
  copy.hardware.gpu[0].suffix = "_g1";
  copy.findings[0].params.set("core", JsonValue::string("changed"));
  copy.telemetry.gpu[0].clock_offset_mhz = 0;
  EXPECT_EQ(source, testing_sample::full_run());

  // The part-level clone helpers must give independent copies as well.
  Hardware hardware = clone_hardware(source.hardware);
  hardware.gpu.push_back(Gpu{});
  hardware.storage[0].root_path = "/home";
  EXPECT_EQ(source.hardware, testing_sample::full_run().hardware);
  EXPECT_EQ(clone_storage(source.hardware.storage[0]).root_path, "/");
  // The second sample card has no pcie_link, and the copy keeps it absent.
  EXPECT_FALSE(clone_gpu_list(source.hardware.gpu)[1].pcie_link);

  // Absent optional members stay absent after cloning.
  const quorvalen::Run bare = clone_run(new_run_record("a", "b", "c"));
  EXPECT_FALSE(bare.scenes || bare.scene_version || bare.integrity.scene_hash);
}

TEST(SystemKurz, CopiesTheSixShortFields) {
  System system = testing_sample::full_run().system;
  // Clearing power_plan lets the expected value hold nullopt in its fourth place. Changing os
  // afterwards must not reach kurz.
  system.power_plan.reset();
  const SystemKurz kurz = system_kurz_from_system(system);
  system.os = "changed";
  EXPECT_EQ(kurz, (SystemKurz{"Debian GNU/Linux 12 \xe2\x80\x93 6.1", true, "ac", std::nullopt, "desktop", "vulkan"}));
}

}  // namespace
}  // namespace quorvalen
