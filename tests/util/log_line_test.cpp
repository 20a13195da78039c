/*
 * Checks the console line layout, and that record_log_line cleans each line and passes it to the
 * registered forwarder, if there is one.
 */
#include "util/log_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvalen {
namespace {

TEST(ConsoleLogLine, SecondsRightAlignedWithOneDecimal) {
  EXPECT_EQ(format_console_log_line(0.0, "Start"), "  [  0.0 s] Start\n");
  EXPECT_EQ(format_console_log_line(12.34, "cpu_branch_1t", " ..."), "  [ 12.3 s] cpu_branch_1t ...\n");
  // Seconds take five columns with one decimal; 1234.56 rounds to 1234.6, six characters, which
  // widens the bracket rather than being cut.
  EXPECT_EQ(format_console_log_line(1234.56, "lang"), "  [1234.6 s] lang\n");
}

TEST(RecordLogLine, ForwardsCleanedLinesAndDropsEmptyOnes) {
  std::vector<std::string> seen;
  set_log_line_forwarder([&](const std::string& line) { seen.push_back(line); });
  record_log_line("Datei\tfehlt: /home/x/a.json");
  // Only white space cleans to an empty line, and empty lines are not forwarded.
  record_log_line(" \n ");
  record_log_line("ok");
  // An empty function unregisters the forwarder, so the next line reaches nobody.
  set_log_line_forwarder({});
  record_log_line("nach dem Abmelden");
  EXPECT_EQ(seen, (std::vector<std::string>{"Datei fehlt:\u2026", "ok"}));
}

}  // namespace
}  // namespace quorvalen
