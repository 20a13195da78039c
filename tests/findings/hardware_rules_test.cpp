/*
 * Tests the single hardware and environment rules one at a time, each on a RunRecord built just
 * for it. A rule returns its contender with a weight, a rank and the parameters the text templates
 * fill in later. Optional rules return nothing, and list rules return an empty vector, when their
 * condition is not met. The cases fix each rule's threshold with values just either side of it,
 * and they show which parameters turn null when a reading is missing.
 */
#include <gtest/gtest.h>

#include "findings/rules.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// Builds a run with one processor result, the given availability status, and a processor source
// whose read and measured clocks sit in the series midpoints.
RunRecord with_clocks(double read, double measured_clock, const char* status = "cpu.clock") {
  RunRecord run;
  run.results.push_back(measured("cpu_int_scalar_1t"));
  run.telemetry.available = {status};
  TelemetrySource cpu;
  cpu.clock_mhz = Series{};
  cpu.clock_mhz->mid = read;
  cpu.clock_measured_mhz = Series{};
  cpu.clock_measured_mhz->mid = measured_clock;
  run.telemetry.cpu = cpu;
  return run;
}

TEST(CpuClockReadoutMismatch, TenPercentApartIsReported) {
  // 4390 is 9.75 % above 4000, under the threshold. 4400 is exactly 10 % apart, so it is reported,
  // and that percentage becomes the weight.
  EXPECT_FALSE(check_cpu_clock_readout_mismatch(with_clocks(4000, 4390)));
  auto found = check_cpu_clock_readout_mismatch(with_clocks(4000, 4400));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->finding.params,
            params({{"clock_read_mhz", F(4000)}, {"clock_measured_mhz", F(4400)}, {"difference_percent", F(10.0)}}));
  EXPECT_DOUBLE_EQ(found->weight, 10.0);
  EXPECT_EQ(found->finding.severity, "info");

  // Nothing is reported when only the nominal clock status is available, when there is no
  // processor result, or when the read clock is 0.
  EXPECT_FALSE(check_cpu_clock_readout_mismatch(with_clocks(4000, 4400, "cpu.clock_nominal")));
  RunRecord no_cpu_result = with_clocks(4000, 4400);
  no_cpu_result.results[0].core = "gpu_fp32_fma";
  EXPECT_FALSE(check_cpu_clock_readout_mismatch(no_cpu_result));
  EXPECT_FALSE(check_cpu_clock_readout_mismatch(with_clocks(0, 4400)));
}

PcieLink link(std::uint32_t gen, std::uint32_t width, std::uint32_t max_gen, std::uint32_t max_width,
              bool under_load = true) {
  return PcieLink{gen, width, max_gen, max_width, under_load};
}

TEST(PcieLinkNarrow, DriveLinkReadUnderLoad) {
  struct Case {
    PcieLink link;
    bool found;
    double weight;
  };
  // Gen 3 x2 against Gen 4 x4 carries 2 × 985e6 of 4 × 1969e6 bytes per second, about 25 %, so the
  // weight is the remaining 75. A link read while idle gives nothing. A gen of 0 still gives a
  // finding, with weight 50. A full link gives nothing.
  const Case cases[] = {
      {link(3, 2, 4, 4), true, (1 - 2 * 985e6 / (4 * 1969e6)) * 100},
      {link(3, 2, 4, 4, false), false, 0},
      {link(0, 4, 4, 4), true, 50},
      {link(4, 4, 4, 4), false, 0},
  };
  for (const Case& c : cases) {
    RunRecord run;
    Storage d;
    d.link = c.link;
    run.hardware.storage.push_back(d);
    auto found = check_pcie_link_narrow_drives(run);
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << *c.link.gen;
    if (!c.found) continue;
    EXPECT_NEAR(found[0].weight, c.weight, 1e-9);
    // Drive findings report only the link values. The transfer fields stay null, and an unnamed
    // drive appears as storage.
    EXPECT_EQ(found[0].finding.params, params({{"device", S("storage")},
                                               {"gen", U(*c.link.gen)},
                                               {"width", U(*c.link.width)},
                                               {"max_gen", U(*c.link.max_gen)},
                                               {"max_width", U(*c.link.max_width)},
                                               {"measured_gb_s", N()},
                                               {"share_percent", N()}}));
  }
}

// One card whose link reads Gen 1 x1 out of Gen 4 x16, plus a device-to-host result with the given
// median in bytes per second.
RunRecord card_with_transfer(double d2h_median) {
  RunRecord run;
  Gpu card;
  card.measured = true;
  card.pcie_link = link(1, 1, 4, 16);
  run.hardware.gpu.push_back(card);
  CoreResult d2h = measured("gpu_link_d2h");
  d2h.median = d2h_median;
  run.results.push_back(d2h);
  return run;
}

TEST(PcieLinkNarrow, CardTransferBelowSixtyPercentOfTheLink) {
  // 12.6e9 against 16 × 1969e6 = 31.504e9 is 40 % of the link, so the share is 40 and the weight
  // is 60. The card's current gen and width stay null.
  auto found = check_pcie_link_narrow_cards(card_with_transfer(12.6e9));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].finding.params, params({{"device", S("gpu")},
                                             {"gen", N()},
                                             {"width", N()},
                                             {"max_gen", U(4)},
                                             {"max_width", U(16)},
                                             {"measured_gb_s", F(12.6)},
                                             {"share_percent", F(40.0)}}));
  EXPECT_NEAR(found[0].weight, (1 - 12.6e9 / 31.504e9) * 100, 1e-9);
  // 19e9 is about 60.3 % of the link, which is above the 60 % limit.
  EXPECT_TRUE(check_pcie_link_narrow_cards(card_with_transfer(19e9)).empty());

  // With two identical x16 cards and the slow result tied to the first by its _g1 suffix, nothing
  // is reported. Narrowing the second card's maximum to x4 yields one finding.
  RunRecord two_wide = card_with_transfer(1e9);
  two_wide.hardware.gpu.push_back(two_wide.hardware.gpu[0]);
  two_wide.hardware.gpu[0].suffix = "_g1";
  two_wide.results[0].core = "gpu_link_d2h_g1";
  EXPECT_TRUE(check_pcie_link_narrow_cards(two_wide).empty());
  two_wide.hardware.gpu[1].pcie_link->max_width = 4;
  EXPECT_EQ(check_pcie_link_narrow_cards(two_wide).size(), 1u);
}

TEST(MemoryBaseProfile, NamesTheProfileByProcessorVendor) {
  RunRecord run;
  run.hardware.memory.profile_active = "below_spd_max";
  run.hardware.memory.configured_mhz = 4800;
  run.hardware.memory.spd_max_mhz = 6000;
  // The vendor comparison ignores case. Any vendor other than AMD, or no vendor at all, gives XMP.
  for (auto [vendor, name] : {std::pair<std::optional<std::string>, const char*>{"AMD", "EXPO"},
                              {"amd", "EXPO"},
                              {"Intel", "XMP"},
                              {std::nullopt, "XMP"}}) {
    run.hardware.cpu.vendor = vendor;
    auto found = check_memory_base_profile(run);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->finding.params,
              params({{"configured_mts", U(4800)}, {"spd_max_mts", U(6000)}, {"profile_name", S(name)}}));
    EXPECT_DOUBLE_EQ(found->weight, 25.0);
  }
  run.hardware.memory.profile_active = "spd_max";
  // Running at the SPD maximum gives no finding.
  EXPECT_FALSE(check_memory_base_profile(run));
}

TEST(MemorySingleChannel, ExpectsTwiceTheBandwidthOfOneChannel) {
  RunRecord run;
  run.hardware.memory.channels = 1;
  run.hardware.memory.modules = 2;
  run.hardware.memory.configured_mhz = 3200;
  run.results.push_back(measured("cpu_mem_bw_1t"));
  CoreResult nt = measured("cpu_mem_bw_nt_ccd0");
  // The multi-threaded bandwidth median of 21.3e9 B/s is reported as 21.3 GB/s.
  nt.median = 21.3e9;
  run.results.push_back(nt);
  auto found = check_memory_single_channel(run);
  ASSERT_TRUE(found);
  // 33.3 and 43.5 are 65 % and 85 % of two 3200 MT/s channels of 8 bytes each, which is 51.2 GB/s.
  EXPECT_EQ(found->finding.params, params({{"channels", U(1)},
                                           {"modules", U(2)},
                                           {"measured_gb_s", F(21.3)},
                                           {"expected_low_gb_s", F(33.3)},
                                           {"expected_high_gb_s", F(43.5)}}));
  EXPECT_DOUBLE_EQ(found->weight, 55.0);

  run.hardware.memory.modules.reset();
  run.hardware.memory.configured_mhz.reset();
  run.results.clear();
  // Without module count, clock or results the finding still stands. It reports one module, no
  // bandwidth figures, and a lower weight of 45.
  found = check_memory_single_channel(run);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->finding.params, params({{"channels", U(1)},
                                           {"modules", U(1)},
                                           {"measured_gb_s", N()},
                                           {"expected_low_gb_s", N()},
                                           {"expected_high_gb_s", N()}}));
  EXPECT_DOUBLE_EQ(found->weight, 45.0);

  run.hardware.memory.channels.reset();
  // An unknown channel count gives no finding.
  EXPECT_FALSE(check_memory_single_channel(run));
}

TEST(Environment, BackgroundLoadPowerSavingAndVm) {
  RunRecord run;
  run.system.background_load = 0.15;
  // The load must exceed 15 %. 0.15 is not reported, while 0.151 is, as 15.1.
  EXPECT_FALSE(check_background_load(run));
  run.system.background_load = 0.151;
  auto load = check_background_load(run);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->finding.params, params({{"load_percent", F(15.1)}}));
  EXPECT_FALSE(load->contends);
  EXPECT_EQ(load->rank, 0);

  struct Case {
    std::optional<std::string> source, plan;
    std::optional<double> weight;
  };
  // Battery alone or the power saver plan alone weighs 55, and both together weigh 80. Mains power
  // without a plan reports nothing.
  const Case cases[] = {{"battery", "balanced", 55},
                        {"battery", "power_saver", 80},
                        {"ac", std::nullopt, std::nullopt},
                        {"ac", "power_saver", 55}};
  for (const Case& c : cases) {
    run.system.power_source = c.source;
    run.system.power_plan = c.plan;
    auto found = check_power_saving_env(run);
    ASSERT_EQ(found.has_value(), c.weight.has_value());
    if (!found) continue;
    EXPECT_DOUBLE_EQ(found->weight, *c.weight);
    EXPECT_EQ(found->finding.params,
              params({{"power_source", S(*c.source)}, {"power_plan", c.plan ? S(*c.plan) : N()}}));
  }

  EXPECT_FALSE(check_vm_detected(run));
  run.system.vm = true;
  auto vm = check_vm_detected(run);
  ASSERT_TRUE(vm);
  // The virtual machine finding carries an empty parameter object and ranks 2.
  EXPECT_EQ(vm->finding.params, JsonValue::object());
  EXPECT_EQ(vm->rank, 2);
}

TEST(UnknownModel, CountsProcessorAndCardsWithoutSlug) {
  RunRecord run;
  run.hardware.cpu.slug = "ryzen-9-7950x";
  EXPECT_FALSE(check_unknown_model(run));

  run.hardware.cpu.slug.reset();
  run.hardware.cpu.model_raw = "Mystery CPU";
  Gpu card;
  card.model_raw = "Odd GPU";
  run.hardware.gpu = {card, card};
  auto found = check_unknown_model(run);
  ASSERT_TRUE(found);
  // Two cards with the same raw name count twice but are named only once.
  EXPECT_EQ(found->finding.params, params({{"count", U(3)}, {"devices", S("Mystery CPU; Odd GPU")}}));

  run.hardware.gpu.clear();
  // A blank raw name still counts, but it leaves the device list null.
  run.hardware.cpu.model_raw = "  ";
  found = check_unknown_model(run);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->finding.params, params({{"count", U(1)}, {"devices", N()}}));
}

}  // namespace
}  // namespace quorvalen
