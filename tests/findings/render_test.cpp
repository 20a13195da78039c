/*
 * Tests render_finding, which looks up a finding's code in a text table and fills the measured,
 * expected, cause and check texts from the finding's parameters. Placeholders in braces take
 * parameter values, translated through the table's value words where an entry exists. Square
 * brackets mark optional parts, which are dropped when a placeholder inside has no value. The
 * first test walks every code in the embedded table and the second covers optional parts and
 * nulls. The third covers placeholder and number forms on a small table built by
 * load_findings_texts.
 */
#include <gtest/gtest.h>

#include "findings/render.h"
#include "findings/tables.h"
#include "run_fixture.h"

namespace quorvalen {
namespace {

using namespace test;

Finding finding(const char* code, JsonValue p) { return Finding{code, "warn", std::move(p)}; }

std::string measured_text(const Finding& f) {
  std::optional<FindingTexts> texts = render_finding(f);
  return texts ? texts->measured : "<none>";
}

TEST(RenderFinding, EveryTemplateFillsFromItsParameters) {
  struct Case {
    Finding finding;
    const char* measured;
  };
  // Whole-number floats print without decimals, so 25.0 prints as 25. Several templates use only
  // some of their parameters; clock_spec_mhz and latest_date never appear in the measured text.
  const Case cases[] = {
      {finding("throughput_drop",
               params({{"core", S("cpu_fp_simd_nt")}, {"drop_percent", F(12.5)}, {"after_ms", U(4000)}})),
       "cpu_fp_simd_nt ends the run 12.5 % worse than it started, first after 4000 ms"},
      {finding("storage_thermal_throttle", params({{"device", S("storage")},
                                                   {"temp_load_c", I(68)},
                                                   {"temp_warn_c", I(70)},
                                                   {"temp_idle_c", I(41)},
                                                   {"drop_percent", F(25.0)}})),
       "A drive falls off by 25 % during the run and reaches 68 °C while doing so, 41 °C at idle"},
      {finding(
           "storage_foreign_load",
           params(
               {{"device", S("WD Blue")}, {"foreign_mb", U(200)}, {"own_mb", U(2000)}, {"foreign_percent", F(10.0)}})),
       "WD Blue: 200 MB came from elsewhere during the run, 2000 MB from the client — 10 % on top of the client's own "
       "traffic"},
      {finding(
           "cpu_thermal_throttle",
           params({{"clock_end_mhz", U(3100)}, {"clock_spec_mhz", U(4500)}, {"temp_c", I(95)}, {"after_s", U(40)}})),
       "clock drops to 3100 MHz after 40 s at 95 °C"},
      {finding(
           "cpu_power_limit",
           params({{"power_w", F(65.5)}, {"limit_w", U(65)}, {"clock_end_mhz", U(3100)}, {"clock_spec_mhz", U(4500)}})),
       "power draw sits at 65.5 W against a limit of 65 W, clock 3100 MHz"},
      {finding("gpu_thermal_throttle", params({{"device", S("gpu")},
                                               {"drop_percent", F(12.0)},
                                               {"temp_c", F(83)},
                                               {"temp_threshold_c", F(87)},
                                               {"throttle_samples", N()},
                                               {"samples", N()}})),
       "The graphics card falls off by 12 % during the run and reaches 83 °C against a threshold of 87 °C"},
      {finding("gpu_power_limit", params({{"device", S("RTX 4070")},
                                          {"drop_percent", F(9.0)},
                                          {"power_w", N()},
                                          {"limit_w", N()},
                                          {"throttle_samples", U(40)},
                                          {"samples", U(120)}})),
       "RTX 4070 falls off by 9 % during the run; the driver names the power limit as the reason in 40 of 120 samples"},
      {finding("cpu_clock_readout_mismatch",
               params({{"clock_read_mhz", F(4000)}, {"clock_measured_mhz", F(4400)}, {"difference_percent", F(10.0)}})),
       "reported clock 4000 MHz, measured clock 4400 MHz — 10 % apart"},
      {finding("memory_base_profile",
               params({{"configured_mts", U(4800)}, {"spd_max_mts", U(6000)}, {"profile_name", S("EXPO")}})),
       "memory runs at 4800 MT/s"},
      {finding("memory_single_channel", params({{"channels", U(1)},
                                                {"modules", U(2)},
                                                {"measured_gb_s", F(21.3)},
                                                {"expected_low_gb_s", F(33.3)},
                                                {"expected_high_gb_s", F(43.5)}})),
       "2 module(s) in 1 channel, measured 21.3 GB/s"},
      {finding("pcie_link_narrow", params({{"device", S("gpu")},
                                           {"gen", N()},
                                           {"width", N()},
                                           {"max_gen", U(4)},
                                           {"max_width", U(16)},
                                           {"measured_gb_s", F(12.6)},
                                           {"share_percent", F(40.0)}})),
       "The graphics card: measured 12.6 GB/s, which is 40 % of what Gen 4 x16 carries"},
      {finding("background_load", params({{"load_percent", F(15.1)}})), "15.1 % foreign load before the run"},
      {finding("power_saving_env", params({{"power_source", S("battery")}, {"power_plan", N()}})),
       "power source battery"},
      {finding("storage_nearly_full",
               params({{"fill_percent", U(91)}, {"device", S("storage")}, {"threshold_percent", U(90)}})),
       "A drive is 91 % full"},
      {finding("vm_detected", JsonValue::object()), "The run took place in a virtual machine."},
      {finding("unknown_model", params({{"count", U(1)}, {"devices", N()}})),
       "1 device(s) without a normalisation rule"},
      {finding(
           "measurement_unstable",
           params(
               {{"core", S("ssd_seq_read")}, {"repeats", U(8)}, {"mad_percent", F(4.5)}, {"range_percent", F(12.0)}})),
       "ssd_seq_read varies by 12 % across 8 repetitions, median deviation 4.5 %"},
      {finding("driver_outdated",
               params({{"device", S("gpu")}, {"driver_date", S("2021-03-01")}, {"latest_date", S("2026-10-01")}})),
       "The graphics card runs a driver dated 2021-03-01"},
      {finding("all_within_expectation", JsonValue::object()), "Everything within the expected range."},
  };
  // There is one case per table entry, so a code added to the embedded table without a case here
  // fails this count.
  ASSERT_EQ(std::size(cases), FINDINGS_DATA().find("findings")->as_object().size());
  for (const Case& c : cases) {
    std::optional<FindingTexts> texts = render_finding(c.finding);
    ASSERT_TRUE(texts) << c.finding.code;
    EXPECT_EQ(texts->measured, c.measured) << c.finding.code;
    // Whatever the finding lacks, no placeholder or bracket survives in the other three texts.
    for (const std::string* text : {&texts->expected, &texts->cause, &texts->check}) {
      EXPECT_EQ(text->find_first_of("{}[]"), std::string::npos) << c.finding.code << ": " << *text;
    }
  }
}

TEST(RenderFinding, OptionalPartsAndMissingValues) {
  Finding drop =
      finding("throughput_drop", params({{"core", S("cpu_fp_simd_nt")}, {"drop_percent", F(12.5)}, {"after_ms", N()}}));
  // A null after_ms drops the whole optional clause instead of printing a missing-value word.
  EXPECT_EQ(measured_text(drop), "cpu_fp_simd_nt ends the run 12.5 % worse than it started");

  Finding env = finding("power_saving_env", params({{"power_source", S("battery")}, {"power_plan", S("power_saver")}}));
  // A known plan value is translated, so power_saver reads as power saver. An unknown value prints
  // as it stands.
  EXPECT_EQ(measured_text(env), "power source battery, power plan power saver");
  env.params.set("power_plan", S("custom_plan"));
  EXPECT_EQ(measured_text(env), "power source battery, power plan custom_plan");

  Finding unstable = finding("measurement_unstable", params({{"core", S("ssd_seq_read")},
                                                             {"repeats", U(8)},
                                                             {"mad_percent", F(4.5)},
                                                             {"range_percent", F(12.0)},
                                                             {"mad_max_percent", N()},
                                                             {"range_max_percent", N()},
                                                             {"excluded_temp_c", N()},
                                                             {"excluded_temp_warn_c", N()},
                                                             {"excluded_foreign_mb", U(5)},
                                                             {"excluded_own_mb", U(1000)}}));
  // With both limits null the expected text is empty. The excluded foreign load adds its own
  // sentence to the cause.
  std::optional<FindingTexts> texts = render_finding(unstable);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->expected, "");
  EXPECT_EQ(texts->cause,
            "The value is measured and stands in the result, but it carries less weight than a steady one. "
            "So is foreign load: 5 MB against 1000 MB of the client's own.");

  std::optional<FindingTexts> all = render_finding(finding("all_within_expectation", JsonValue::object()));
  ASSERT_TRUE(all);
  // The all-clear finding has only a measured text; the other three are empty.
  EXPECT_EQ(*all, (FindingTexts{"Everything within the expected range.", "", "", ""}));
  // A code missing from the table yields no texts at all.
  EXPECT_FALSE(render_finding(finding("no_such_code", JsonValue::object())));
}

TEST(FillFindingTemplate, PlaceholderAndValueForms) {
  // Only t is usable. no_en lacks English texts and not_object is a number, so neither yields
  // texts. werte translates the value k when it fills placeholder a.
  Ergebnis<JsonValue> table = load_findings_texts(R"({"version": 1,
    "findings": {"t": {"en": {"measured": "{a}|{b}|{gone}|[x{gone}y]|[plain]|{c}|{d}|{e}|{f}|{g}|{h}|{open", "expected": 7}},
                 "no_en": {"severity": "info"}, "not_object": 3},
    "werte": {"en": {"a": {"k": "translated"}}}})");
  ASSERT_TRUE(table.ok());
  Finding f = finding("t", params({{"a", S("k")},
                                   {"b", N()},
                                   {"c", F(1e15)},
                                   {"d", I(-3)},
                                   {"e", F(8.0)},
                                   {"f", JsonValue::boolean(true)},
                                   {"g", F(0.1)},
                                   {"h", JsonValue::array({U(1), S("x")})}}));
  std::optional<FindingTexts> texts = render_finding(f, *table);
  ASSERT_TRUE(texts);
  // k is translated, and null b prints unbekannt because this table names no missing word. The
  // unknown key {gone} stays literal, and [x{gone}y] vanishes. [plain] loses its brackets. 1e15
  // keeps its .0 while 8.0 drops it. true, 0.1 and the array print in JSON form, and an unclosed
  // {open stays as written.
  EXPECT_EQ(texts->measured, "translated|unbekannt|{gone}||plain|1000000000000000.0|-3|8|true|0.1|[1,\"x\"]|{open");
  // A non-string template, the 7 here, renders as an empty text.
  EXPECT_EQ(texts->expected, "");
  EXPECT_FALSE(render_finding(finding("no_en", JsonValue::object()), *table));
  EXPECT_FALSE(render_finding(finding("not_object", JsonValue::object()), *table));

  // The embedded table's word for a missing value.
  Finding missing = finding("storage_nearly_full", params({{"fill_percent", N()}, {"device", S("storage")}}));
  EXPECT_EQ(measured_text(missing), "A drive is unknown % full");
}

}  // namespace
}  // namespace quorvalen
