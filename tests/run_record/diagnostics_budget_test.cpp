/*
 * Exercises the 8192-byte budget on the compact JSON text of a Diagnostics record.
 * trim_diagnostics removes data step by step while the text is too long: limit entries before
 * calibration entries, dropped reasons and dropped entries before whole cards, and it halves
 * telemetry chain texts; gpu_failed is never touched. fit_diagnostics_budget writes the shortened
 * note. The note names each step that removed something, with its count, and a step that removed
 * nothing gets no label.
 */
#include <gtest/gtest.h>

#include "run_record/diagnostics_budget.h"
#include "run_record/run_json.h"

namespace quorvalen {
namespace {

std::size_t compact_size(const Diagnostics& d) { return compact_text(d).size(); }

// A record whose compact text is exactly `bytes` long, through one gpu_failed text.
Diagnostics of_size(std::size_t bytes) {
  Diagnostics d;
  // The empty record is 86 bytes and one gpu_failed string adds its two quotes, so bytes=8192
  // gives 8104 characters; bytes must be at least 88.
  d.gpu_failed = {std::string(bytes - 88, 'x')};
  return d;
}

TEST(DiagnosticsBudget, EmptyRecordIs86BytesAndFitsUpToTheLastByte) {
  Diagnostics empty;
  EXPECT_EQ(compact_text(empty),
            R"({"backend":null,"gpu":[],"gpu_failed":[],"dropped":[],"telemetry":[],"shortened":null})");

  // A record of exactly 8192 bytes is left unchanged, so the limit is inclusive.
  Diagnostics exact = of_size(8192);
  ASSERT_EQ(compact_size(exact), 8192u);
  trim_diagnostics(exact);
  EXPECT_EQ(exact, of_size(8192));

  // One byte over with only gpu_failed content: no step can remove anything, so the record stays
  // over budget.
  Diagnostics over = of_size(8193);
  trim_diagnostics(over);
  EXPECT_EQ(over.gpu_failed, of_size(8193).gpu_failed) << "gpu_failed is never trimmed";
  EXPECT_EQ(over.shortened, std::nullopt) << "no step removed anything, so no label";
  EXPECT_GT(compact_size(over), DIAGNOSTICS_BUDGET_BYTES);
}

TEST(DiagnosticsBudget, FitReplacesOrClearsTheNote) {
  Diagnostics d;
  d.shortened = "old";
  // An empty list clears any earlier note and still returns true.
  EXPECT_TRUE(fit_diagnostics_budget(d, {}));
  EXPECT_FALSE(d.shortened);
  // Labels follow the fixed prefix in the given order, joined by a comma and a space.
  EXPECT_TRUE(fit_diagnostics_budget(d, {"limits (3)", "dropped (1)"}));
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen limits (3), dropped (1)");
}

GpuDiagnostics card(std::uint32_t index, std::size_t limits, std::size_t calibrations) {
  GpuDiagnostics gpu;
  gpu.index = index;
  // Each limit has an 800-character name, so 12 of them push a single card well past 8192 bytes.
  for (std::size_t i = 0; i < limits; ++i) gpu.limits.push_back({std::string(800, 'l'), 1, 2});
  for (std::size_t i = 0; i < calibrations; ++i) gpu.calibration.push_back({"gpu_fp32_fma", 1, 2, "min"});
  return gpu;
}

TEST(DiagnosticsBudget, LimitsGoFirstAndCalibrationsStay) {
  Diagnostics d;
  // The limits are removed before calibration is touched, and here the two calibration entries
  // remain.
  d.gpu = {card(0, 12, 2)};
  trim_diagnostics(d);
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen limits (12)");
  EXPECT_TRUE(d.gpu[0].limits.empty());
  EXPECT_EQ(d.gpu[0].calibration.size(), 2u);
}

TEST(DiagnosticsBudget, LabelsStartWithTheFirstStepThatRemovedSomething) {
  Diagnostics d;
  // With no limits on the card, the first label is calibration.
  d.gpu = {card(0, 0, 200)};
  trim_diagnostics(d);
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen calibration (200)");
}

TEST(DiagnosticsBudget, DroppedEntriesGoFromTheEndUntilTheRecordFits) {
  Diagnostics d;
  // Five entries of about 2200 bytes each exceed the budget. Four still do, at about 8900 bytes,
  // and three fit. So the last two go, and the survivors end with the one starting with '2'.
  for (int i = 0; i < 5; ++i) d.dropped.push_back({std::to_string(i) + std::string(2200, 'c'), ""});
  trim_diagnostics(d);
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen dropped (2)");
  ASSERT_EQ(d.dropped.size(), 3u);
  EXPECT_EQ(d.dropped[2].core[0], '2');
}

TEST(DiagnosticsBudget, CardEntriesGoAfterAllDroppedEntries) {
  Diagnostics d;
  // The five short dropped entries cost little, yet all reasons and then all entries go before any
  // card. Four 3000-byte cards still exceed the budget with three, so two are removed.
  for (int i = 0; i < 5; ++i) d.dropped.push_back({"gpu_q4_matvec", "zu langsam"});
  for (std::uint32_t i = 0; i < 4; ++i) {
    GpuDiagnostics gpu;
    gpu.index = i;
    gpu.missing = std::string(3000, 'm');
    d.gpu.push_back(gpu);
  }
  trim_diagnostics(d);
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen dropped.reason (5), dropped (5), gpu (2)");
  EXPECT_TRUE(d.dropped.empty());
  ASSERT_EQ(d.gpu.size(), 2u);
  // Cards are removed from the end, so indices 0 and 1 remain.
  EXPECT_EQ(d.gpu[1].index, 1u);
}

TEST(DiagnosticsBudget, ChainTextsAreHalvedLongestAndLastFirst) {
  Diagnostics d;
  // The second text starts with a two-byte UTF-8 character, and halving counts characters, so that
  // character stays whole.
  d.telemetry = {{0, "amd", "abcdefghi"},
                 {1, "amd",
                  "\xc3\xa4"
                  "bcdefghi"}};
  d.gpu_failed = {std::string(8200, 'x')};  // keeps the record over the budget throughout
  trim_diagnostics(d);
  // 9 characters → 4 + "…" (5) → 2 + "…" (3); the later of two equal texts goes first.
  EXPECT_EQ(d.telemetry[0].chains, "ab\xe2\x80\xa6");
  EXPECT_EQ(d.telemetry[1].chains,
            "\xc3\xa4"
            "b\xe2\x80\xa6");
  // Each text is halved twice, giving 4x in all.
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen telemetry.chains (4x)");

  Diagnostics short_texts;
  short_texts.telemetry = {{0, "amd", "abcd"}};
  short_texts.gpu_failed = {std::string(8200, 'x')};
  trim_diagnostics(short_texts);
  // A 4-character text is left as it is even while the record stays over budget.
  EXPECT_EQ(short_texts.telemetry[0].chains, "abcd");
}

TEST(DiagnosticsBudget, ChainHalvingStopsOnceTheRecordFits) {
  Diagnostics d;
  // 9000 characters halve once to 4500 plus the ellipsis, which fits, so there is no second
  // halving.
  d.telemetry = {{0, "amd", std::string(9000, 'q')}};
  trim_diagnostics(d);
  EXPECT_EQ(d.shortened, "ueber 8192 Byte - weggelassen telemetry.chains (1x)");
  EXPECT_EQ(d.telemetry[0].chains, std::string(4500, 'q') + "\xe2\x80\xa6");
}

}  // namespace
}  // namespace quorvalen
