/*
 * Tests how a fault report becomes compact JSON and how serialize_fault_report shrinks a report
 * whose raw-deflate size is over REPORT_DEFLATE_LIMIT. serialize_fault_report cuts the report it
 * is given in place, so every test compares the returned text with write_fault_report_json of the
 * changed report. Parts are removed in a fixed order: the trail (hergang) and the measured values
 * go by quarters, oldest first, and other parts are dropped whole. Each removed part is named once
 * in the shortened member.
 */
#include "fehlerbericht/fault_report_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fehlerbericht/test_support.h"

namespace quorvalen {
namespace {

using testing_support::parse_or_null;
using testing_support::top_level_keys;

// Smallest valid report: every optional part stays empty, so each test adds only what it checks.
// The versions tuple maps in order to client, bench_version, schema_version, scene_version, build
// and commit, as the expected JSON in the first test shows.
Fehlerbericht small_report() {
  Fehlerbericht report;
  report.report_id = "0123456789ABCDEFGHJKMNPQRS";
  report.kind = "panic";
  report.created_at = "2026-12-14T06:00:00Z";
  report.versions = {"1.1.2", 23, 13, std::nullopt, "release", std::nullopt};
  return report;
}

// Text that deflate cannot shrink much, so a few thousand lines exceed the limit.
std::string noise(std::mt19937& random, std::size_t length) {
  // The alphabet has exactly 32 characters, so random() % 32 picks each one about equally often;
  // that even spread is what keeps deflate from shrinking the text.
  static constexpr char ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += ALPHABET[random() % 32];
  return text;
}

// The fixed seed 7 makes every call with the same sizes return the same lines. Each line's time is
// its index, so the oldest line is first.
std::vector<HergangZeile> trail(std::size_t lines, std::size_t length) {
  std::mt19937 random(7);
  std::vector<HergangZeile> result;
  for (std::size_t i = 0; i < lines; ++i) result.push_back({static_cast<double>(i), noise(random, length)});
  return result;
}

// Non-finite numbers become null: the NaN median and the infinite trail time both do. The negative
// time is kept as -1.0, and whole doubles such as 180 are written with a trailing .0.
TEST(FaultReportJson, MembersInFixedOrderWithNullsAndEmptyLists) {
  Fehlerbericht report = small_report();
  report.measured.push_back({"cpu_branch_1t", "ops_s", std::numeric_limits<double>::quiet_NaN()});
  report.hergang.push_back({std::numeric_limits<double>::infinity(), "Zeile"});
  report.hergang.push_back({-1.0, "backend: vulkan"});
  report.hang = Haenger{"GPU-Kern", 180.0, 180.0};
  std::string json = write_fault_report_json(report);

  // Every member appears in this order even when empty, with null for absent parts and [] for
  // empty lists.
  EXPECT_EQ(top_level_keys(json),
            (std::vector<std::string>{"report_version", "report_id", "kind", "created_at", "versions", "system",
                                      "hardware", "fault", "hang", "rejected", "telemetry_last", "measured", "chain",
                                      "stack", "hergang", "shortened"}));
  EXPECT_NE(json.find("\"versions\":{\"client\":\"1.1.2\",\"bench_version\":23,\"schema_version\":13,"
                      "\"scene_version\":null,\"build\":\"release\",\"commit\":null}"),
            std::string::npos);
  EXPECT_NE(json.find("\"system\":null,\"hardware\":null,\"fault\":null"), std::string::npos);
  EXPECT_NE(json.find("\"hang\":{\"step\":\"GPU-Kern\",\"limit_s\":180.0,\"elapsed_s\":180.0}"), std::string::npos);
  EXPECT_NE(json.find("\"median\":null"), std::string::npos);
  EXPECT_NE(json.find("\"hergang\":[{\"t_s\":null,\"text\":\"Zeile\"},{\"t_s\":-1.0,"), std::string::npos);
  EXPECT_NE(json.find("\"stack\":[]"), std::string::npos);
  // No newline and no space after a colon: the writer emits compact JSON only.
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_EQ(json.find("\": "), std::string::npos);
}

// Here the nested members follow the declared field order, not alphabetical order as on the guard
// pipe.
TEST(FaultReportJson, SystemAndHardwareKeepTheirDeclaredOrder) {
  Fehlerbericht report = small_report();
  report.system = SystemKurz{"Linux 6.1", true, std::nullopt, "balanced", "desktop", "vulkan"};
  report.hardware = Hardware{};
  std::string json = write_fault_report_json(report);
  EXPECT_NE(json.find("\"system\":{\"os\":\"Linux 6.1\",\"vm\":true,\"power_source\":null,\"power_plan\":\"balanced\","
                      "\"form_factor\":\"desktop\",\"gpu_backend\":\"vulkan\"}"),
            std::string::npos);
  EXPECT_NE(json.find("\"hardware\":{\"cpu\":{\"vendor\":"), std::string::npos);
}

TEST(FaultReportJson, AReportThatFitsIsLeftAlone) {
  Fehlerbericht report = small_report();
  report.hergang = trail(100, 40);
  std::string before = write_fault_report_json(report);
  // A report under the limit comes back byte for byte as the plain writer's output, and nothing is
  // cut or marked.
  EXPECT_EQ(serialize_fault_report(report), before);
  EXPECT_FALSE(report.shortened);
  EXPECT_EQ(report.hergang.size(), 100u);
}

// About 3000 lines of 60 noise characters deflate to well over the limit, so the trail has to be
// cut, possibly several times.
TEST(FaultReportJson, TrailIsCutByQuartersOldestFirstUntilItFits) {
  Fehlerbericht report = small_report();
  report.hergang = trail(3000, 60);
  std::string newest = report.hergang.back().text;
  std::string json = serialize_fault_report(report);

  EXPECT_LE(raw_deflate_size(json), REPORT_DEFLATE_LIMIT);
  // Each cut removes only a quarter of what remains. A result under three quarters of the limit
  // would therefore mean one cut more than needed.
  EXPECT_GT(raw_deflate_size(json), REPORT_DEFLATE_LIMIT * 3 / 4);  // no more than needed went
  EXPECT_EQ(report.shortened, "shortened: hergang");
  EXPECT_EQ(report.hergang.back().text, newest);
  EXPECT_EQ(json, write_fault_report_json(report));
  EXPECT_EQ(parse_or_null(json).find("shortened")->as_string(), "shortened: hergang");
}

TEST(FaultReportJson, EachCutTakesItsQuarterAndStopsOnceTheReportFits) {
  // Sizes chosen so that exactly one cut makes the report fit (noise deflates to about 5/8).
  struct Case {
    std::size_t lines, line_length, values, core_length, lines_after, values_after;
    const char* shortened;
  };
  // In the second case a quarter of 3 rounds down to zero, yet one value still goes (3 becomes 2),
  // so a cut removes at least one entry.
  const Case cases[] = {
      {21, 5600, 0, 0, 16, 0, "shortened: hergang"},        // floor(21 / 4) = 5 oldest lines
      {20, 1000, 3, 34'000, 20, 2, "shortened: measured"},  // 20 lines are never cut; 3 values lose one
      {0, 0, 100, 1200, 0, 75, "shortened: measured"},      // 100 values lose 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortened + std::to_string(c.values));
    std::mt19937 random(11);
    Fehlerbericht report = small_report();
    report.hergang = trail(c.lines, c.line_length);
    for (std::size_t i = 0; i < c.values; ++i) report.measured.push_back({noise(random, c.core_length), "ops_s", 1.0});
    std::string last_value = c.values > 0 ? report.measured.back().core : "";
    std::string json = serialize_fault_report(report);
    EXPECT_LE(raw_deflate_size(json), REPORT_DEFLATE_LIMIT);
    EXPECT_EQ(report.hergang.size(), c.lines_after);
    EXPECT_EQ(report.measured.size(), c.values_after);
    EXPECT_EQ(report.shortened, c.shortened);
    if (c.values > 0) {
      EXPECT_EQ(report.measured.back().core, last_value);  // the first entries go
    }
  }
}

// The 120,000-character chain alone deflates past the limit, and chain, system, fault and hang are
// never removed. Every removable part therefore goes and the report is still too large. Of
// rejected only its run becomes null; its code stays.
TEST(FaultReportJson, EverythingRemovableGoesInFixedOrderAndTheRestStays) {
  std::mt19937 random(5);
  Fehlerbericht report = small_report();
  report.chain = noise(random, 120'000);  // too big on its own
  report.system = SystemKurz{"Linux", false, std::nullopt, std::nullopt, "laptop", "vulkan"};
  report.fault = Fehlerstelle{"panicked at x", "x.cpp:3", std::nullopt, std::nullopt, std::nullopt};
  report.hang = Haenger{"step", 180.0, 180.0};
  report.hardware = Hardware{};
  report.hergang = trail(50, 10);
  for (int i = 0; i < 100; ++i) report.measured.push_back({"cpu_fp_simd_nt", "flops_s", 1.0 * i});
  report.telemetry_last.push_back(GeraetTelemetrie{});
  report.rejected = Ablehnung{"too_old", "Version", JsonValue::object({{"run_id", JsonValue::string("X")}})};

  std::string json = serialize_fault_report(report);

  EXPECT_GT(raw_deflate_size(json), REPORT_DEFLATE_LIMIT);  // still too big, returned anyway
  EXPECT_EQ(report.shortened, "shortened: hergang, measured, telemetry_last, hardware, rejected.run");
  // The 50-line trail is cut by quarters. The test only requires that it ends at 20 lines or
  // fewer, since 20 lines are never cut.
  EXPECT_LE(report.hergang.size(), 20u);
  EXPECT_TRUE(report.measured.empty());
  EXPECT_TRUE(report.telemetry_last.empty());
  EXPECT_FALSE(report.hardware);
  ASSERT_TRUE(report.rejected);
  EXPECT_TRUE(report.rejected->run.is_null());
  EXPECT_EQ(report.rejected->code, "too_old");
  EXPECT_TRUE(report.system && report.fault && report.hang && report.chain);
  EXPECT_EQ(json, write_fault_report_json(report));
}

// Naming a part that is already listed adds nothing. The call returns the JSON of the report with
// the updated shortened member, which ends up as the last member.
TEST(FaultReportJson, MarkShortenedNamesEachPartOnce) {
  Fehlerbericht report = small_report();
  std::vector<std::string> removed;
  mark_shortened(report, removed, "hergang");
  mark_shortened(report, removed, "hergang");
  std::string json = mark_shortened(report, removed, "measured");
  EXPECT_EQ(report.shortened, "shortened: hergang, measured");
  EXPECT_NE(json.find("\"shortened\":\"shortened: hergang, measured\"}"), std::string::npos);
}

}  // namespace
}  // namespace quorvalen
