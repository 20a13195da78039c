/*
 * Starts the built program through run_binary with chosen arguments and compares its standard
 * output, standard error and exit code with fixed texts. The help text comes from help.txt in the
 * test data folder. The licence output is compared with the licence text file. Option errors must
 * exit with 2 and put the help on standard output.
 */
#include <gtest/gtest.h>

#include "e2e/run_binary.h"

namespace quorvalen::e2e {
namespace {

// Read once at start-up and compared byte for byte by several tests.
const std::string HELP = read_whole(std::filesystem::path(QUORVALEN_TEST_DATA_DIR) / "help.txt");

TEST(CommandLine, HelpIsPrintedExactlyAndWinsOverEverything) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--licenses", "--help", "--pci"}}) {
    Started started = run_binary({.args = args});
    EXPECT_EQ(started.exit_code, 0);
    EXPECT_EQ(started.out, HELP);
    EXPECT_EQ(started.err, "");
  }
}

TEST(CommandLine, HelpDescriptionsStartInColumn31) {
  std::istringstream lines(HELP);
  std::string line;
  // The first line is a heading, not an option line.
  std::getline(lines, line);
  int option_lines = 0;
  while (std::getline(lines, line)) {
    // Only lines starting with "quorvalen" are option lines. Indexes 29 and 30 are columns 30 and
    // 31, counted from 1.
    if (line.rfind("quorvalen", 0) != 0) continue;
    ++option_lines;
    // The length check guards the indexing below.
    ASSERT_GT(line.size(), 31u) << line;
    EXPECT_EQ(line[29], ' ') << line;
    EXPECT_NE(line[30], ' ') << line;
  }
  EXPECT_EQ(option_lines, 12);
}

TEST(CommandLine, OptionErrorsGoToStandardErrorWithTheHelpAndCode2) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--only"}, "--only braucht eine Gruppe: cpu, cpu-1t, gpu oder storage"},
      {{"--only", "--info"}, "unbekannte Gruppe '--info': cpu, cpu-1t, gpu oder storage"},
      {{"--laufwerke"}, "--laufwerke braucht: system oder alle"},
      {{"--laufwerke", "beide"}, "unbekannt 'beide': system oder alle"},
      {{"--repeats"}, "--repeats braucht eine Zahl"},
      {{"--repeats", "100"}, "--repeats liegt zwischen 3 und 99"},
      {{"--repeats", "sieben"}, "'sieben' ist keine Zahl"},
      {{"--delete"}, "--delete braucht die Datei, die \"Save run\" auf der Ergebnisseite gespeichert hat"},
      {{"-h", "--unbekannt"}, "unbekannter Schalter '--unbekannt'"},
      {{"--waechter", "1234"}, "unbekannter Schalter '--waechter'"},
      {{"--waechter", "4294967296", "ordner"}, "unbekannter Schalter '--waechter'"},
  };
  for (const Case& c : cases) {
    Started started = run_binary({.args = c.args});
    EXPECT_EQ(started.exit_code, 2) << c.error;
    // The message is followed by an empty line, then the help on standard output.
    EXPECT_EQ(started.err, c.error + "\n\n");
    EXPECT_EQ(started.out, HELP);
  }
  Started sensors = run_binary({.args = {"--sensors"}});
  EXPECT_EQ(sensors.exit_code, 2);
  // Only the start of this message is fixed.
  EXPECT_EQ(sensors.err.rfind("--sensors gibt es nicht mehr.", 0), 0u);
}

TEST(CommandLine, LicencesAreThePlainNoticesText) {
  Started started = run_binary({.args = {"--licenses"}});
  EXPECT_EQ(started.exit_code, 0);
  // The embedded text unchanged, nothing added.
  EXPECT_EQ(started.out, read_whole(std::filesystem::path(QUORVALEN_TEST_DATA_DIR) / "../../../texts/lizenzen.txt"));
  EXPECT_EQ(started.out.rfind("quorvalen \u2014 Lizenzen\n====================\n", 0), 0u);
  EXPECT_NE(started.out.find("Apache License"), std::string::npos);  // the WebGPU library's licences
  EXPECT_NE(started.out.find("Copyright 2017 The Dawn & Tint Authors"), std::string::npos);
  EXPECT_NE(started.out.find("Part 3"), std::string::npos);
}

TEST(CommandLine, AdapterListIgnoresFurtherArguments) {
  // The software GPU variable is removed, so real adapters are listed. The extra unknown switch
  // still gives code 0.
  Started started = run_binary({.args = {"--karten-liste", "--unbekannt"}, .unset = {"QUORVALEN_TEST_SOFTWARE_GPU"}});
  EXPECT_EQ(started.exit_code, 0);
  EXPECT_EQ(started.out.rfind("backend\t", 0), 0u);
}

}  // namespace
}  // namespace quorvalen::e2e
