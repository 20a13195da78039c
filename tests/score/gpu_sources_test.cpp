/*
 * Covers tying telemetry sources to cards by name, adding coverage codes for measured cards
 * without data, picking the GPU clock comparison among sources, and the Unicode lowercasing the
 * name matching uses. The small helpers build cards and sources with only the members each test
 * reads.
 */
#include <gtest/gtest.h>

#include "score/gpu_sources.h"
#include "util/unicode_lower.h"

namespace quorvalen {
namespace {

// A null raw name leaves model_raw unset, so matching falls back to the cleaned model.
Gpu card(const char* model_raw, bool measured = true, const char* vendor = "nvidia") {
  Gpu g;
  if (model_raw) g.model_raw = model_raw;
  g.model = "cleaned";
  g.measured = measured;
  g.vendor = vendor;
  return g;
}

// A source counts as having data through its temperature series; passing false leaves it empty.
TelemetrySource source(std::optional<std::string> device, bool with_data = true) {
  TelemetrySource s;
  s.device = std::move(device);
  if (with_data) s.temp_c = Series{};
  return s;
}

// Matching ignores case. A source name can match even when it differs in length from the card's
// name, as the second source and the Greek-Cyrillic case show. Unmatched, empty and absent names
// stay untied.
TEST(AssignGpuSources, TiesASourceToTheOneCardItsNameMatches) {
  std::vector<Gpu> cards = {card("NVIDIA GeForce RTX 4090"), card("AMD Radeon RX 7900 XTX", true, "amd")};
  std::vector<TelemetrySource> sources = {source("nvidia geforce rtx 4090"), source("Radeon RX 7900 XTX"),
                                          source("Something Else"), source(""), source(std::nullopt)};
  assign_gpu_sources(sources, cards);
  EXPECT_EQ(sources[0].gpu_index, 0u);
  EXPECT_EQ(sources[1].gpu_index, 1u);
  EXPECT_EQ(sources[2].gpu_index, std::nullopt);
  EXPECT_EQ(sources[3].gpu_index, std::nullopt);
  EXPECT_EQ(sources[4].gpu_index, std::nullopt);

  // Without a raw name the cleaned model is compared; Greek and Cyrillic letters fold too.
  std::vector<Gpu> unicode = {card(nullptr)};
  unicode[0].model = "ΓΡΑΦΙΚΑ Карта";
  std::vector<TelemetrySource> named = {source("γραφικα карта 2")};
  assign_gpu_sources(named, unicode);
  EXPECT_EQ(named[0].gpu_index, 0u);
}

// When two cards match equally, neither source is tied, and no coverage code is added for them.
TEST(AssignGpuSources, TwoIdenticalCardsStayUntiedAndAreNotIncomplete) {
  std::vector<Gpu> cards = {card("RTX 4090"), card("RTX 4090")};
  Telemetry telemetry;
  telemetry.gpu = {source("RTX 4090"), source("RTX 4090")};
  assign_gpu_sources(telemetry.gpu, cards);
  EXPECT_EQ(telemetry.gpu[0].gpu_index, std::nullopt);
  EXPECT_EQ(telemetry.gpu[1].gpu_index, std::nullopt);
  add_coverage_codes(telemetry, cards);
  EXPECT_TRUE(telemetry.available.empty());
}

// Both measured cards lack a source with data and add one no_source code under the lowercased
// vendor; the unmeasured card adds nothing. Calling again adds no duplicates, so the size stays 3.
TEST(AddCoverageCodes, MeasuredCardsWithoutASourceWithData) {
  Telemetry telemetry;
  telemetry.available = {"cpu.clock"};
  telemetry.gpu = {source("Intel Arc A770", false)};
  std::vector<Gpu> cards = {card("Intel Arc A770", true, "Intel"), card("Intel UHD 770", true, "INTEL"),
                            card("Old card", false)};
  add_coverage_codes(telemetry, cards);
  EXPECT_EQ(telemetry.available, (std::vector<std::string>{"cpu.clock", "gpu.telemetry_incomplete",
                                                           "gpu.no_source:intel:keine_angebundene_quelle"}));
  add_coverage_codes(telemetry, cards);
  EXPECT_EQ(telemetry.available.size(), 3u);
}

TelemetrySource clocks(std::optional<std::uint32_t> rated, std::optional<std::int32_t> offset,
                       std::optional<double> max_clock) {
  TelemetrySource s;
  s.rated_clock_mhz = rated;
  s.clock_offset_mhz = offset;
  if (max_clock) {
    s.clock_mhz = Series{};
    s.clock_mhz->max = max_clock;
  }
  return s;
}

// An empty list, or a rated clock and offset both missing, give no result. 2900.4 is reported as
// 2900. A lone positive offset marks over_spec, and a rated clock of 0 never does.
TEST(GpuClockCheck, ComparesObservedClockAndOffsetWithTheRatedClock) {
  EXPECT_FALSE(gpu_clock_check({}));
  EXPECT_FALSE(gpu_clock_check({clocks(std::nullopt, std::nullopt, 3000)}));

  auto over = gpu_clock_check({clocks(2800, 0, 2900.4)});
  ASSERT_TRUE(over);
  EXPECT_EQ(*over, (OverclockPart{2800, 2900, 0.0, true, 0}));
  EXPECT_FALSE(gpu_clock_check({clocks(3000, 0, 2900)})->over_spec);
  EXPECT_EQ(*gpu_clock_check({clocks(std::nullopt, 150, std::nullopt)}),
            (OverclockPart{std::nullopt, std::nullopt, 0.0, true, 150}));
  EXPECT_FALSE(gpu_clock_check({clocks(0, std::nullopt, 2900)})->over_spec);

  // Selection among eligible sources.
  EXPECT_EQ(gpu_clock_check({clocks(3000, std::nullopt, 2900), clocks(2800, std::nullopt, 2900)})->spec_mhz, 2800u);
  EXPECT_EQ(gpu_clock_check({clocks(3000, -50, 2900), clocks(3100, -20, 2900)})->spec_mhz, 3100u);
  EXPECT_EQ(gpu_clock_check({clocks(3000, 100, 2900), clocks(3100, 100, 2900)})->spec_mhz, 3000u);
  EXPECT_EQ(gpu_clock_check({clocks(3000, 100, 2900), clocks(3100, -20, 9000)})->spec_mhz, 3000u);
}

TEST(UnicodeLower, FoldsLatinGreekAndCyrillic) {
  // clang-format off
  struct Case { const char* in; const char* out; };
  for (Case c : {Case{"GeForce RTX", "geforce rtx"}, Case{"ÄÖÜ ÉÑ Ÿ", "äöü éñ ÿ"},
                 Case{"ŁĄŻ Ǆ", "łąż ǆ"}, Case{"ΣΩΆ", "σωά"}, Case{"ЖЁЇ", "жёї"}, Case{"İ", "i\xCC\x87"},
                 Case{"ẞ", "ß"}, Case{"日本 X", "日本 x"}, Case{"\xFF" "A", "\xFF" "a"}}) {
    // clang-format on
    EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace quorvalen
