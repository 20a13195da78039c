/*
 * Checks the report text built from sensor telemetry: single series rows, the note printed when
 * the processor has no temperature or power value, the line comparing the reported and measured
 * processor clock, per-card blocks, and the extra lines chosen from detected graphics cards. Each
 * test builds a Telemetry or a Gpu list by hand and compares the exact German output. Any change
 * to the formatter's wording has to be made here too.
 */
#include "report/sensor_check.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// Builds a Series with start, end, min and max set. The middle value stays absent and the last
// member is default-constructed, so a row shows only what the formatter prints.
Series series(double start, double end, double min, double max) { return {start, std::nullopt, end, min, max, {}}; }

TEST(SensorCheck, SeriesRowRoundsAndDashesAbsentValues) {
  // Values are rounded to whole numbers: 3599.6 prints as 3600, 3000.4 as 3000, and the half
  // 2999.5 as 3000.
  EXPECT_EQ(format_series_row(series(3599.6, 3000.4, 2999.5, 4000), "MHz"), "3600 -> 3000 MHz  (min 3000, max 4000)");
  // A default Series has no values, and each absent value prints as a single dash.
  EXPECT_EQ(format_series_row(Series{}, "W"), "- -> - W  (min -, max -)");
}

TEST(SensorCheck, NoSamplesPrintsOnlyTheProcessorNote) {
  Telemetry empty;
  EXPECT_EQ(format_sensor_summary(empty),
            "  Keine CPU-Temperatur und keine CPU-Leistungsaufnahme: beide stehen in Registern,\n  die nur ein "
            "Kerneltreiber liest. Ob ein Limit greift, zeigt die Durchsatzkurve.\n");
}

TEST(SensorCheck, DifferenceLineFromTenPercentOn) {
  // The measured maximum is 1000. A reported 1100 is ten percent above it and brings the
  // difference line, while 1099 stays below the line's threshold.
  const std::pair<double, bool> cases[] = {{1100, true}, {1099, false}};  // measured max 1000
  for (const auto& [reported, shown] : cases) {
    Telemetry t;
    t.samples = 10;
    t.available = {"cpu.clock", "cpu.clock_measured", "cpu.temp"};
    t.cpu = TelemetrySource{};
    t.cpu->clock_measured_mhz = series(900, 1000, 900, 1000);
    t.cpu->clock_mhz = series(reported, reported, reported, reported);
    std::string text = format_sensor_summary(t);
    EXPECT_EQ(text.find("Die beiden liegen") != std::string::npos, shown) << reported;
    // Because cpu.temp is listed as available, the processor note must not appear in either case.
    EXPECT_EQ(text.find("Keine CPU-Temperatur"), std::string::npos);
  }
}

TEST(SensorCheck, GraphicsSourceRows) {
  Telemetry t;
  t.samples = 10;
  TelemetrySource card;
  card.device = "NVIDIA GeForce RTX 4070";
  card.source = "nvml";
  card.clock_mhz = series(2500, 2600, 2400, 2700);
  card.temp_c = series(60, 84, 60, 85);
  // A threshold adds the 'drosselt ab' suffix, and the seconds count gets its own line. The power
  // limit set below appends 'von 200 W' to the power row.
  card.temp_threshold_c = 83;
  card.seconds_above_temp_threshold = 3;
  card.power_w = series(150, 190, 140, 195);
  card.power_w->limit = 200;
  card.throttle_reasons = {{"thermal", 3}, {"power_limit", 1}};
  t.gpu.push_back(card);
  TelemetrySource unnamed;
  unnamed.source = "amdgpu-dpm";
  unnamed.clock_mhz = series(1800, 1800, 1800, 1800);
  // The second source has no device name, so its heading falls back to a generic label with the
  // source in brackets. It prints only the clock row it has a value for.
  t.gpu.push_back(unnamed);
  std::string text = format_sensor_summary(t);
  // Only the text before the processor note is compared. The summary opens with a blank line and
  // the sample count.
  EXPECT_EQ(text.substr(0, text.find("  Keine CPU")),
            "\nTelemetrie (10 Proben, eine je Sekunde):\n"
            "  NVIDIA GeForce RTX 4070 (nvml)\n"
            "    Takt        2500 -> 2600 MHz  (min 2400, max 2700)\n"
            "    Temperatur  60 -> 84 Grad  (min 60, max 85) (drosselt ab 83)\n"
            "    3 s an oder ueber der Schwelle\n"
            "    Leistung    150 -> 190 W  (min 140, max 195) von 200 W\n"
            "    Die Karte meldet: thermal (3 von 10 Proben), power_limit (1 von 10 Proben)\n"
            "  Grafikkarte (amdgpu-dpm)\n"
            "    Takt        1800 -> 1800 MHz  (min 1800, max 1800)\n");
}

Gpu gpu(const char* vendor, const char* model_raw) {
  Gpu g;
  // A null vendor leaves the field unset, so a test can check detection from the model name alone.
  if (vendor) g.vendor = vendor;
  g.model_raw = model_raw;
  return g;
}

TEST(SensorCheck, DetectedVendorsDecideTheExtraLines) {
  std::vector<Gpu> gpus{gpu("Intel", "Intel(R) Arc(TM) A770"), gpu("intel", "Intel(R) UHD 770"),
                        gpu(nullptr, "AMD Radeon RX 7800 XT")};
  // The third card has no vendor, yet has_amd_card is true. Detection therefore also reads
  // model_raw.
  EXPECT_TRUE(has_amd_card(gpus));
  EXPECT_FALSE(has_amd_card({gpu("nvidia", "GeForce RTX 4070")}));
  // Both cards whose vendor matches in either case ('Intel' and 'intel') are listed in the given
  // order, joined by commas.
  EXPECT_EQ(unconnected_vendor_line(gpus),
            "Fuer Intel gibt es im Client keine Telemetriequelle: Intel(R) Arc(TM) A770, Intel(R) UHD 770. Die "
            "Sensoren liefert unter Linux der Treiber i915 oder xe ueber hwmon, und der ist nicht angebunden — "
            "offener Punkt fuer WP-I1, Begruendung in telemetry/mod bei OHNE_QUELLE. Ein gemessener Lauf traegt "
            "dafuer gpu.no_source:intel:keine_angebundene_quelle.");
  // A vendor that has a telemetry source gives no line.
  EXPECT_FALSE(unconnected_vendor_line({gpu("amd", "Radeon")}));
}

}  // namespace
}  // namespace quorvalen
