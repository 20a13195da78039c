/*
 * Tests the GPU time estimate and the question asked before graphics. estimate_gpu_time turns card
 * probe results and a Geruest into a low/high range in seconds and an upper bound per card.
 * ask_before_graphics logs that range and, only when the total is large, asks on the console with
 * a 30 s wait; only an answer of n skips graphics. log_budget_line compares the measured seconds
 * with the budget and the upper bound.
 */
#include <gtest/gtest.h>

#include "bench/gpu/estimate.h"

namespace quorvalen {
namespace {

struct Log {
  std::vector<std::string> lines;
  // The callback captures this, so the Log must outlive every use of it.
  LogCallback callback() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

TEST(GpuEstimate, StandardProcedureOnAFastCardIs56To80Seconds) {
  LaborKarte fast;
  fast.probe = 1e18;  // dispatch time negligible
  fast.workgroup_size = 256;
  fast.limits.maxComputeWorkgroupsPerDimension = 65535;
  LaborKarte without_probe;
  // The card without a probe value leaves the fast card's range unchanged.
  GpuEstimate e = estimate_gpu_time({&fast, &without_probe}, Geruest{});
  EXPECT_NEAR(e.low, 56.0, 1e-4);
  EXPECT_NEAR(e.high, 80.0, 1e-4);
  EXPECT_NEAR(e.upper_per_card, 147.2, 1e-9);

  GpuEstimate none = estimate_gpu_time({&without_probe}, Geruest{});
  // With no probe value at all, the range is zero at both ends.
  EXPECT_EQ(none.low, 0.0);
  EXPECT_EQ(none.high, 0.0);
}

TEST(GpuQuestion, AskedOnlyAbove600SecondsAndOnlyNSkips) {
  struct Case {
    double high_per_card;
    std::optional<std::string> answer;
    bool asked;
    bool goes_on;
  };
  const Case cases[] = {
      {310, "n", true, false}, {310, " N \n", true, false}, {310, "nein", true, true},       {310, "no", true, true},
      {310, "J", true, true},  {310, "", true, true},       {310, std::nullopt, true, true}, {290, "n", false, true},
  };
  for (const Case& c : cases) {
    Log log;
    bool asked = false;
    ConsoleAnswer console = [&](std::chrono::seconds wait) {
      EXPECT_EQ(wait, std::chrono::seconds(30));
      asked = true;
      return c.answer;
    };
    bool goes_on = ask_before_graphics(GpuEstimate{50, c.high_per_card, 147.2}, 2, log.callback(), console);
    EXPECT_EQ(asked, c.asked) << c.high_per_card << " " << c.answer.value_or("(none)");
    EXPECT_EQ(goes_on, c.goes_on) << c.answer.value_or("(none)");
    // The skip line is logged only when graphics is skipped.
    EXPECT_EQ(log.lines.back() == "Grafik uebersprungen - so beantwortet.", !c.goes_on);
  }
}

TEST(GpuQuestion, EstimateLineAndNoQuestionForAnEndlessEstimate) {
  Log log;
  ConsoleAnswer never = [](std::chrono::seconds) -> std::optional<std::string> {
    ADD_FAILURE() << "asked";
    return std::nullopt;
  };
  // 80 s for one card stays below the question threshold, so only the estimate line is logged. The
  // upper bound of 147.2 is printed rounded to 147.
  EXPECT_TRUE(ask_before_graphics(GpuEstimate{56, 80, 147.2}, 1, log.callback(), never));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "  Zeitbedarf gerechnet: 56 bis 80 s je Karte - unten ohne Nachmessen, oben mit dem hoechstzulaessigen. "
            "Aus dem Probelauf gerechnet, nicht gemessen. Budget 56 s, Obergrenze 147 s.");
  Log endless;
  // An infinite upper end logs no line and asks nothing, and graphics goes on.
  EXPECT_TRUE(ask_before_graphics(GpuEstimate{0, std::numeric_limits<double>::infinity(), 147.2}, 1, endless.callback(),
                                  never));
  EXPECT_TRUE(endless.lines.empty());
}

TEST(GpuBudget, VerdictAgainstBudgetAndUpperBound) {
  struct Case {
    double seconds;
    const char* verdict;
  };
  // 56 s is within budget, 100 s lies between the budget and 147.2, and 150 s is above the upper
  // bound.
  const Case cases[] = {
      {56, "im Budget"},
      {100,
       "ueber dem Budget, unter der Obergrenze - die Karte ist langsamer als die, an der das Budget gemessen wurde"},
      {150, "UEBER DER OBERGRENZE - das gehoert nachgerechnet, eine der Schranken haelt nicht"},
  };
  for (const Case& c : cases) {
    Log log;
    log_budget_line(c.seconds, 1, 0, 147.2, log.callback());
    ASSERT_EQ(log.lines.size(), 1u);
    // The seconds are cut to whole numbers by the int cast before being printed.
    EXPECT_EQ(log.lines[0], "Grafik fertig: " + std::to_string(static_cast<int>(c.seconds)) +
                                " s fuer 1 Karte(n), Budget 56 s, Obergrenze 147 s - " + c.verdict);
  }
  Log scenes;
  // Scene time for the cards adds a second line: 31.6 s printed as 32 s, reported as not in the
  // budget.
  log_budget_line(40, 2, 31.6, 147.2, scenes.callback());
  ASSERT_EQ(scenes.lines.size(), 2u);
  EXPECT_EQ(scenes.lines[1], "  dazu die Szenen der Karten: 32 s - nicht im Budget (WP-A10c)");
}

}  // namespace
}  // namespace quorvalen
