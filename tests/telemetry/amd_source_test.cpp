/*
 * These tests run open_amd_part against a sysfs-like tree under the test data directory. Opening
 * keeps only DRM cards that count as AMD and are bound to amdgpu, and for each card it picks the
 * first chain, hwmon and then dpm, that yields values. A trace goes to the process-wide
 * DIAGNOSTICS only when a card needed its second chain, which is why tests drain it with take()
 * before counting. sample_amd_card then reads the chosen chain into a TelemetrySample with
 * missing-value markers, sample_amd_chain reads one chain directly, and a failed opening comes
 * back as AmdFailure naming the step where it stopped.
 */
#include "telemetry/amd_source.h"

#include <gtest/gtest.h>

#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

const std::string AMD = std::string(QUORVALEN_TEST_DATA_DIR) + "/amd";

// Builds the DRM and modules roots under the fixture tree; pointing modules at "no_modules" is how
// the driver step is made to fail.
AmdSysfsRoots roots(const std::string& drm, const std::string& modules = "modules") {
  return {AMD + "/" + drm, AMD + "/" + modules};
}

TEST(AmdSource, ChoosesTheFirstChainThatDeliversPerCard) {
  (void)DIAGNOSTICS.take();
  // DIAGNOSTICS was drained just above, so the single trace checked below can only come from this
  // opening.
  AmdPart part = open_amd_part(roots("drm"));
  ASSERT_TRUE(std::holds_alternative<AmdUsable>(part));
  const auto& cards = std::get<AmdUsable>(part).cards;
  ASSERT_EQ(cards.size(), 3u);  // the NVIDIA card is not one of them

  EXPECT_EQ(cards[0].name, "AMD Radeon RX 7800 XT");
  EXPECT_EQ(cards[0].adapters, (std::vector<int32_t>{0}));
  EXPECT_EQ(cards[0].bus, 3);
  EXPECT_EQ(cards[0].source.kind, AmdChainKind::hwmon);

  EXPECT_EQ(cards[1].name, "AMD Radeon (PCI 0000:07:00.0)");
  EXPECT_EQ(cards[1].source.kind, AmdChainKind::dpm);

  // An empty kind means no chain delivered; notes then keep one entry per chain tried, in the
  // order tried, with its reason.
  EXPECT_FALSE(cards[2].source.kind);
  EXPECT_EQ(cards[2].source.notes, (std::vector<MissingValue>{{"hwmon", "leer"}, {"dpm", "fehlt"}}));

  // Only the card whose choice needed a second chain leaves a trace.
  auto diagnostics = DIAGNOSTICS.take();
  ASSERT_TRUE(diagnostics);
  ASSERT_EQ(diagnostics->telemetry.size(), 1u);
  // The trace holds card index 1, the vendor, and each chain tried with its outcome: hwmon
  // missing, then dpm with values.
  EXPECT_EQ(diagnostics->telemetry[0], (ChainTrace{1, "amd", "hwmon=fehlt;dpm=werte"}));
}

TEST(AmdSource, ReadingsCarryValuesLabelAndMarkers) {
  // Here the drain follows the opening, discarding its trace so it is not left for a later test.
  AmdPart part = open_amd_part(roots("drm"));
  (void)DIAGNOSTICS.take();
  const auto& cards = std::get<AmdUsable>(part).cards;

  TelemetrySample hwmon = sample_amd_card(cards[0]);
  EXPECT_EQ(hwmon.clock_mhz, 2100);
  EXPECT_EQ(hwmon.temp_c, 65);  // edge before junction
  EXPECT_EQ(hwmon.power_w, 180);
  EXPECT_EQ(hwmon.power_limit_w, 250);
  // The label names the chain and the sensors used; the temperature comes from edge even though
  // junction also exists.
  EXPECT_EQ(hwmon.source, "amdgpu:avg:edge");
  EXPECT_EQ(hwmon.vendor, "amd");
  // Even the best card carries markers: the hwmon chain has no throttle, and amdgpu gives no
  // threshold at all.
  EXPECT_EQ(hwmon.missing,
            (std::vector<MissingValue>{{"throttle", "nicht_in_hwmon"}, {"temp_threshold", "nicht_in_amdgpu"}}));

  TelemetrySample dpm = sample_amd_card(cards[1]);
  EXPECT_EQ(dpm.clock_mhz, 1800);
  EXPECT_EQ(dpm.source, "amdgpu-dpm");
  EXPECT_EQ(dpm.missing, (std::vector<MissingValue>{{"temp", "nicht_in_dpm"},
                                                    {"power", "nicht_in_dpm"},
                                                    {"power_limit", "nicht_in_dpm"},
                                                    {"throttle", "nicht_in_dpm"},
                                                    {"temp_threshold", "nicht_in_amdgpu"}}));

  TelemetrySample none = sample_amd_card(cards[2]);
  EXPECT_FALSE(none.clock_mhz || none.temp_c || none.power_w);
  EXPECT_FALSE(none.source);
  // With no chain chosen, sampling produces no values and no source, and the opening's notes are
  // passed on as the missing list.
  EXPECT_EQ(none.missing, cards[2].source.notes);
}

TEST(AmdSource, OutOfRangeChosenSensorGivesNoValueWithoutFallingBack) {
  // The device at 0a:00.0 has an hwmon reading outside the accepted range, which yields empty
  // rather than a value. Its label keeps "-" in the middle field, and reading one chain never
  // moves on to dpm by itself.
  AmdChainOutcome outcome = sample_amd_chain(AmdChainKind::hwmon, AMD + "/pci/0000:0a:00.0");
  EXPECT_EQ(outcome.result, AmdChainOutcome::Result::empty);
  EXPECT_EQ(outcome.label, "amdgpu:-:edge");
  EXPECT_EQ(sample_amd_chain(AmdChainKind::dpm, AMD + "/pci/0000:0a:00.0").result, AmdChainOutcome::Result::missing);
}

TEST(AmdSource, FailuresNameWhereOpeningStopped) {
  // Without a modules directory, opening stops at the driver step before any card is listed, so
  // the listing stays empty.
  AmdPart no_driver = open_amd_part(roots("drm", "no_modules"));
  ASSERT_TRUE(std::holds_alternative<AmdFailure>(no_driver));
  EXPECT_EQ(std::get<AmdFailure>(no_driver).step, AMD_STEP_DRIVER);
  EXPECT_TRUE(std::get<AmdFailure>(no_driver).listing.empty());

  AmdPart no_card = open_amd_part(roots("drm_no_amd"));
  ASSERT_TRUE(std::holds_alternative<AmdFailure>(no_card));
  const AmdFailure& failure = std::get<AmdFailure>(no_card);
  EXPECT_EQ(failure.step, AMD_STEP_LISTING);
  // The detail counts the cards left after each filter stage in turn: all DRM cards, AMD by vendor
  // id or name, then bound to amdgpu.
  EXPECT_EQ(failure.detail, "1 DRM-Karten, davon 0 von AMD (Herstellerkennung oder Name), davon 0 am Treiber amdgpu");
  ASSERT_EQ(failure.listing.size(), 2u);
  // Each listed card shows its vendor id, PCI address and driver, which lets a failure show why a
  // card was rejected.
  EXPECT_EQ(failure.listing[1], "    [card0] vendor 0x10de PCI 0000:01:00.0 Treiber nvidia");
}

TEST(AmdSource, AdapterNamesThatCountAsAmd) {
  // These cases check that names containing AMD or Radeon count and that other names, the empty
  // one included, do not; the vendor id alone also suffices.
  const std::pair<const char*, bool> cases[] = {
      {"AMD", true}, {"AMD Instinct MI100", true}, {"Radeon Pro W6800", true}, {"Samsung", false}, {"", false}};
  for (const auto& [name, amd] : cases) {
    DrmCard card;
    card.product_name = name;
    EXPECT_EQ(is_amd_adapter(card), amd) << name;
  }
  DrmCard by_vendor;
  by_vendor.vendor_id = 0x1002;
  EXPECT_TRUE(is_amd_adapter(by_vendor));
}

}  // namespace
}  // namespace quorvalen
