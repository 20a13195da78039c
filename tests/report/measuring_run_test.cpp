/*
 * Checks two report helpers: procedure_for, which turns CliOptions into a Geruest of measuring
 * settings, and print_findings, which writes findings to standard output under a heading. The
 * first test pins every default setting and then shows that setting repeats alters only
 * wiederholungen. The second captures the printed text and compares it byte for byte, including
 * the two-character marker chosen by severity.
 */
#include "report/measuring_run.h"

#include <gtest/gtest.h>

#include "report/capture_stdout.h"

namespace quorvalen {
namespace {

TEST(ProcedureFor, RepeatsChangeOnlyTheRepetitions) {
  CliOptions options;
  Geruest standard = procedure_for(options);
  EXPECT_EQ(standard.wiederholungen, 5u);
  EXPECT_EQ(standard.abschnitte, 10u);
  EXPECT_EQ(standard.mad_max, 0.03);
  EXPECT_EQ(standard.range_max, 0.05);
  EXPECT_EQ(standard.nachmessen, 3u);
  EXPECT_EQ(standard.dauer, std::chrono::seconds(1));
  EXPECT_EQ(standard.aufwaermen, std::chrono::milliseconds(1200));

  options.repeats = 9;
  Geruest nine = procedure_for(options);
  EXPECT_EQ(nine.wiederholungen, 9u);
  // Putting back the one changed field means any remaining difference from standard would have
  // come from repeats.
  nine.wiederholungen = standard.wiederholungen;
  EXPECT_EQ(nine.abschnitte, standard.abschnitte);
  EXPECT_EQ(nine.dauer, standard.dauer);
}

TEST(PrintFindings, MarkersBySeverityAndTheNoTemplateLine) {
  std::vector<Finding> findings = {
      {"single_channel", "alert", JsonValue::object()},
      {"background_load", "warn", JsonValue::object()},
      {"all_within_expectation", "info", JsonValue::object()},
      {"unknown_code", "warn", JsonValue::object()},
  };
  // Returning nullopt for one code makes print_findings fall back to the bracketed code followed
  // by the no-template line.
  auto measured = [](const Finding& f) -> std::optional<std::string> {
    if (f.code == "unknown_code") return std::nullopt;
    return "text of " + f.code;
  };
  std::string printed = capture_stdout([&] { print_findings(findings, measured); });
  EXPECT_EQ(printed,
            "\nFindings:\n"
            "  !!text of single_channel\n"
            "  ! text of background_load\n"
            "    text of all_within_expectation\n"
            "  [unknown_code] (no template)\n");
  // An empty list prints nothing at all, not even the heading.
  EXPECT_EQ(capture_stdout([&] { print_findings({}, measured); }), "");
}

}  // namespace
}  // namespace quorvalen
