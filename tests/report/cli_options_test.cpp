/*
 * Tests parse_cli_options on argument vectors. Refused arguments must give exact error texts, and
 * accepted ones must fill the options struct. measures_all_drives must decide from only and
 * laufwerke whether every drive is measured. error_of turns a success into "(ok)", so every result
 * compares as a string.
 */
#include "report/cli_options.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

using Args = std::vector<std::string>;

std::string error_of(const Args& args) {
  auto parsed = parse_cli_options(args);
  return parsed.ok() ? "(ok)" : parsed.fehler();
}

TEST(ParseCliOptions, RefusedArgumentsGiveTheirText) {
  struct Case {
    Args args;
    std::string error;
  };
  // Values are taken literally and case-sensitively, so "--info" after --only is read as an
  // unknown group. Repeats must be a number that fits 32 bits, with no sign other than a single
  // plus, before the range of 3 to 99 is checked. A later --only without its value still fails
  // after a valid one.
  const Case cases[] = {
      {{"--only"}, "--only braucht eine Gruppe: cpu, cpu-1t, gpu oder storage"},
      {{"--only", "--info"}, "unbekannte Gruppe '--info': cpu, cpu-1t, gpu oder storage"},
      {{"--only", "CPU"}, "unbekannte Gruppe 'CPU': cpu, cpu-1t, gpu oder storage"},
      {{"--laufwerke"}, "--laufwerke braucht: system oder alle"},
      {{"--laufwerke", "all"}, "unbekannt 'all': system oder alle"},
      {{"--repeats"}, "--repeats braucht eine Zahl"},
      {{"--repeats", "2"}, "--repeats liegt zwischen 3 und 99"},
      {{"--repeats", "100"}, "--repeats liegt zwischen 3 und 99"},
      {{"--repeats", "4294967296"}, "'4294967296' ist keine Zahl"},
      {{"--repeats", "-7"}, "'-7' ist keine Zahl"},
      {{"--repeats", ""}, "'' ist keine Zahl"},
      {{"--repeats", "sieben"}, "'sieben' ist keine Zahl"},
      {{"--repeats", "++7"}, "'++7' ist keine Zahl"},
      {{"--delete"}, "--delete braucht die Datei, die \"Save run\" auf der Ergebnisseite gespeichert hat"},
      {{"-h", "--verbose"}, "unbekannter Schalter '--verbose'"},
      {{"--waechter", "1234"}, "unbekannter Schalter '--waechter'"},
      {{"--Help"}, "unbekannter Schalter '--Help'"},
      {{""}, "unbekannter Schalter ''"},
      {{"--only", "cpu", "--only"}, "--only braucht eine Gruppe: cpu, cpu-1t, gpu oder storage"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.args), c.error) << testing::PrintToString(c.args);
}

TEST(ParseCliOptions, SensorsIsRefusedWithItsExplanation) {
  std::string error = error_of({"--sensors"});
  // The --sensors text is checked only at its start, one phrase in the middle and its end, so the
  // wording between them may change.
  EXPECT_EQ(error.rfind("--sensors gibt es nicht mehr. Die CPU-Temperatur liest jeder Lauf ueber hwmon", 0), 0u);
  EXPECT_NE(error.find("'kein Installer, keine Systemaenderung'"), std::string::npos);
  EXPECT_TRUE(error.ends_with("Was ohne erhoehte Rechte geht, misst jeder Lauf von sich aus."));
}

TEST(ParseCliOptions, ValuesAndFlags) {
  // For repeated options the last value wins, "+7" reads as 7, and -h sets help like the other
  // flags.
  auto parsed = parse_cli_options({"--repeats", "+7", "--only", "cpu-1t", "--laufwerke", "alle", "--laufwerke",
                                   "system", "--info", "--report", "--pci", "--telemetrie", "--licenses", "-h"});
  ASSERT_TRUE(parsed.ok()) << parsed.fehler();
  EXPECT_EQ(parsed->repeats, 7u);
  EXPECT_EQ(parsed->only, "cpu-1t");
  EXPECT_EQ(parsed->laufwerke, DriveScope::System);  // the last value counts
  EXPECT_TRUE(parsed->info && parsed->report && parsed->pci && parsed->telemetrie && parsed->licenses && parsed->help);
  EXPECT_FALSE(parsed->retry);

  // Both ends of the range are accepted, and the later value replaces the earlier one.
  auto bounds = parse_cli_options({"--repeats", "3", "--repeats", "99"});
  ASSERT_TRUE(bounds.ok());
  EXPECT_EQ(bounds->repeats, 99u);
}

TEST(ParseCliOptions, AValueIsNeverReadAsAnOption) {
  // The word after --delete is always its value, even when it looks like an option or is empty, so
  // retry stays unset here.
  auto parsed = parse_cli_options({"--delete", "--retry"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->delete_target, "--retry");
  EXPECT_FALSE(parsed->retry);

  auto empty = parse_cli_options({"--delete", ""});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->delete_target, "");
}

TEST(MeasuresAllDrives, LaufwerkeDecidesElseOnlyStorageRuns) {
  struct Case {
    Args args;
    bool all;
  };
  // Without --laufwerke, every drive is measured only when --only storage is given. An explicit
  // --laufwerke system overrides that, and --laufwerke alle turns it on without any --only.
  const Case cases[] = {
      {{}, false},
      {{"--only", "storage"}, true},
      {{"--only", "storage", "--laufwerke", "system"}, false},
      {{"--laufwerke", "alle"}, true},
      {{"--only", "cpu"}, false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_cli_options(c.args);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(measures_all_drives(*parsed), c.all) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace quorvalen
