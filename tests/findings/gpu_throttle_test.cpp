/*
 * Tests check_gpu_throttle, which ties a graphics result's drop to the sensor source of its card
 * and names heat or the power limit as the cause. Each case in the table starts from the same
 * throttled card and changes one thing: the temperature against its threshold, the driver's
 * throttle reasons and sample counts, power at its limit, a drop below 8 %, or a source without a
 * card index. In every case that yields a finding, the finding is paired with the device group
 * "gpu" and carries rank 1.
 */
#include <gtest/gtest.h>

#include <functional>

#include "findings/rules.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

// One measured card without suffix ("gpu"), a result that drops by 12 %, and one sensor
// source tied to the card.
RunRecord throttled_card() {
  RunRecord run;
  Gpu card;
  card.model = "Radeon RX 7800 XT";
  card.measured = true;
  run.hardware.gpu.push_back(card);
  // Segments 100 then 88 give a drop of 12 %, taken relative to the first segment.
  run.results.push_back(measured("gpu_fp32_fma", {100, 88}));
  TelemetrySource source;
  source.gpu_index = 0;
  run.telemetry.gpu.push_back(source);
  run.telemetry.samples = 120;
  return run;
}

// Builds a sensor series that holds only a maximum and, optionally, a limit.
Series with_max(double max, std::optional<double> limit = std::nullopt) {
  Series s;
  s.max = max;
  s.limit = limit;
  return s;
}

TEST(GpuThrottle, NamesTheCauseTheSensorsSupport) {
  struct Case {
    const char* name;
    std::function<void(RunRecord&)> change;
    const char* code;  // "" for no finding
    JsonValue params;
  };
  const JsonValue device = S("Radeon RX 7800 XT");
  // 83 °C against a threshold of 87 counts as hot, but 83 against 90 does not. The sample counts
  // are filled only when the driver gave reasons.
  const Case cases[] = {
      {"hot card without reasons",
       [](RunRecord& r) {
         r.telemetry.gpu[0].temp_c = with_max(83);
         r.telemetry.gpu[0].temp_threshold_c = 87;
       },
       "gpu_thermal_throttle",
       params({{"device", device},
               {"drop_percent", F(12.0)},
               {"temp_c", F(83)},
               {"temp_threshold_c", F(87)},
               {"throttle_samples", N()},
               {"samples", N()}})},
      {"cool card, driver names the power limit",
       [](RunRecord& r) {
         r.telemetry.gpu[0].temp_c = with_max(83);
         r.telemetry.gpu[0].temp_threshold_c = 90;
         r.telemetry.gpu[0].throttle_reasons = {{"power_limit", 40}};
       },
       "gpu_power_limit",
       params({{"device", device},
               {"drop_percent", F(12.0)},
               {"power_w", N()},
               {"limit_w", N()},
               {"throttle_samples", U(40)},
               {"samples", U(120)}})},
      {"cool card without reasons or power readings",
       [](RunRecord& r) {
         r.telemetry.gpu[0].temp_c = with_max(83);
         r.telemetry.gpu[0].temp_threshold_c = 90;
       },
       "", N()},
      {"thermal reason alone",
       [](RunRecord& r) {
         // A thermal reason from the driver is enough on its own, even without temperature
         // readings, so both temperature fields stay null.
         r.telemetry.gpu[0].throttle_reasons = {{"thermal", 7}};
       },
       "gpu_thermal_throttle",
       params({{"device", device},
               {"drop_percent", F(12.0)},
               {"temp_c", N()},
               {"temp_threshold_c", N()},
               {"throttle_samples", U(7)},
               {"samples", U(120)}})},
      {"power at its limit, 9 % drop",
       [](RunRecord& r) {
         // 91 leaves a drop of 9 %, still at least 8 %. A power maximum equal to its limit counts
         // as the limit being reached.
         r.results[0].segments = {100, 91};
         r.telemetry.gpu[0].power_w = with_max(300, 300);
       },
       "gpu_power_limit",
       params({{"device", device},
               {"drop_percent", F(9.0)},
               {"power_w", F(300)},
               {"limit_w", F(300)},
               {"throttle_samples", N()},
               {"samples", N()}})},
      {"a limit of 0 is never reached", [](RunRecord& r) { r.telemetry.gpu[0].power_w = with_max(300, 0); }, "", N()},
      {"7.9 % is no drop",
       [](RunRecord& r) {
         // 92.1 leaves a drop of 7.9 %, so even a thermal reason produces nothing.
         r.results[0].segments = {100, 92.1};
         r.telemetry.gpu[0].throttle_reasons = {{"thermal", 7}};
       },
       "", N()},
      {"source not tied to a card",
       [](RunRecord& r) {
         // A source without a card index cannot be matched to a result, so the reasons it carries
         // are ignored.
         r.telemetry.gpu[0].gpu_index.reset();
         r.telemetry.gpu[0].throttle_reasons = {{"thermal", 7}};
       },
       "", N()},
      {"no samples, no counts",
       [](RunRecord& r) {
         // With zero samples both counts stay null, and hw_slowdown is read as a thermal reason.
         r.telemetry.samples = 0;
         r.telemetry.gpu[0].throttle_reasons = {{"hw_slowdown", 7}};
       },
       "gpu_thermal_throttle",
       params({{"device", device},
               {"drop_percent", F(12.0)},
               {"temp_c", N()},
               {"temp_threshold_c", N()},
               {"throttle_samples", N()},
               {"samples", N()}})},
      {"card without model",
       [](RunRecord& r) {
         // Without a model, the device falls back to the group name, and current_limit counts as a
         // power reason.
         r.hardware.gpu[0].model.reset();
         r.telemetry.gpu[0].throttle_reasons = {{"current_limit", 2}};
       },
       "gpu_power_limit",
       params({{"device", S("gpu")},
               {"drop_percent", F(12.0)},
               {"power_w", N()},
               {"limit_w", N()},
               {"throttle_samples", U(2)},
               {"samples", U(120)}})},
  };
  for (const Case& c : cases) {
    RunRecord run = throttled_card();
    c.change(run);
    auto found = check_gpu_throttle(run);
    // An empty code marks a case that must produce no finding.
    if (c.code[0] == '\0') {
      EXPECT_TRUE(found.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0].first.finding.code, c.code) << c.name;
    EXPECT_EQ(found[0].first.finding.params, c.params) << c.name;
    EXPECT_EQ(found[0].second, "gpu") << c.name;
    EXPECT_EQ(found[0].first.rank, 1) << c.name;
  }
}

TEST(GpuThrottle, TwoSourcesOfOneCardGiveTwoFindings) {
  RunRecord run = throttled_card();
  run.telemetry.gpu[0].throttle_reasons = {{"thermal", 3}};
  // Two sources pointing at the same card are not merged, so each one produces its own finding.
  run.telemetry.gpu.push_back(run.telemetry.gpu[0]);
  EXPECT_EQ(check_gpu_throttle(run).size(), 2u);
}

}  // namespace
}  // namespace quorvalen
