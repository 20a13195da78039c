/*
 * This test runs the built program with --telemetrie as a child through popen. Stdin comes from
 * /dev/null and stderr is merged into the captured output. It then checks the report's headings,
 * the exit code, and a sample count that only has to be plausible for ten seconds on a real
 * machine.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

struct ProgramRun {
  std::string output;
  int exit_code = -1;
};

ProgramRun run_program(const std::string& arguments) {
  ProgramRun run;
  // The binary path is wrapped in single quotes so that spaces in it survive the shell.
  std::string command = std::string("'") + QUORVALEN_BINARY + "' " + arguments + " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  // The exit code stays -1 when popen fails or the child does not exit normally, for example when
  // it is killed by a signal.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

TEST(SensorCheckProgram, ReportsThisMachineAndSucceeds) {
  ProgramRun run = run_program("--telemetrie");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string& out = run.output;
  EXPECT_EQ(out.rfind("Telemetriequellen dieses Rechners:\n\n", 0), 0u) << out;
  EXPECT_NE(out.find("\n  Zielwechsel des Sammlers, Nachweis:\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nZehn Sekunden messen, im Leerlauf ...\n"), std::string::npos) << out;
  // About one sample per second over the ten seconds; the count only has to be plausible.
  std::smatch samples;
  ASSERT_TRUE(std::regex_search(out, samples, std::regex("\nTelemetrie \\((\\d+) Proben, eine je Sekunde\\):\n")))
      << out;
  int count = std::stoi(samples[1]);
  // The 3–12 range allows for timing spread on a real, possibly loaded machine.
  EXPECT_GE(count, 3);
  EXPECT_LE(count, 12);
  EXPECT_NE(out.find("hier ankommt: dass ueberhaupt welche dastehen, und welche fehlen.\n"), std::string::npos) << out;
}

}  // namespace
