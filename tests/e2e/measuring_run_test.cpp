#include <gtest/gtest.h>

#include "e2e/run_binary.h"

namespace quorvalen::e2e {
namespace {

// A run in a store folder of its own: nothing of the user's is touched.
class MeasuringRun : public ::testing::Test {
 protected:
  void SetUp() override { home_ = scratch_folder(); }
  void TearDown() override { remove_scratch_tree(home_); }

  Launch launch(std::vector<std::string> args) {
    return {.args = std::move(args),
            .env = {{"LOCALAPPDATA", home_.string()}, {"HOME", home_.string()}},
            .unset = {"QUORVALEN_RUNS", "QUORVALEN_TEST_SOFTWARE_GPU", "QUORVALEN_MODUS_ZEIGEN"}};
  }

  std::filesystem::path store() const { return home_ / "Quorvalen"; }

  std::filesystem::path home_;
};

std::size_t position_of(const std::string& text, const std::string& piece) {
  std::size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << "missing: " << piece;
  return at;
}

TEST_F(MeasuringRun, GpuOnlyWalksTheWholeFlowInOrder) {
  Started started = run_binary(launch({"--only", "gpu"}));
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_EQ(started.out.rfind("Quorvalen 1.1.2 (Messverfahren 23) \u2014 Hardware wird erkannt.\n", 0), 0u);
  const std::size_t notice = position_of(started.out, "\nEvery run is uploaded and then shown in your browser.");
  const std::size_t priority = position_of(started.out, "] Prozessprioritaet");
  EXPECT_LT(notice, priority);
  // --only: the notices without the countdown.
  EXPECT_EQ(started.out.find("Press Enter to start"), std::string::npos);

  // The run was written and offered to the server (no server is reachable from the tests).
  const std::size_t sending = position_of(started.out, "Lauf wird gesendet");
  EXPECT_LT(priority, sending);
}

TEST_F(MeasuringRun, InfoPrintsTheDetectedRecordAndKeepsNothing) {
  Started started = run_binary(launch({"--info", "--only", "gpu"}));
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_EQ(started.out.find("Every run is uploaded"), std::string::npos);  // no prompt under --info
  const std::size_t record = position_of(started.out, "\n{\n  \"schema_version\": 13,");
  const std::size_t last =
      position_of(started.out, "Ein --info-Lauf hat keine Messwerte und wird nicht hochgeladen.\n");
  EXPECT_LT(record, last);
  EXPECT_NE(started.out.find("\"partial\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(store()));  // empty store folders are removed afterwards
}

TEST_F(MeasuringRun, UnwritableStoreEndsTheRunWithCode1) {
  std::filesystem::create_directories(home_);
  std::ofstream(store()) << "a file where the folder should be";
  // No arguments with the output in a file is a console start too: the full run's branch.
  const std::vector<std::vector<std::string>> argument_lists = {{"--only", "gpu"}, {}};
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    Started started = run_binary(launch(args));
    EXPECT_EQ(started.exit_code, 1);
    EXPECT_EQ(started.err.rfind("\nFehler: In ", 0), 0u) << started.err;
    EXPECT_NE(started.err.find(" laesst sich nicht schreiben: "), std::string::npos);
    EXPECT_EQ(started.out.find("Every run is uploaded"), std::string::npos);
  }
}

TEST_F(MeasuringRun, OnlyTheFirstBranchInPrecedenceRuns) {
  Started retry = run_binary(launch({"--pci", "--retry"}));
  EXPECT_EQ(retry.exit_code, 0);
  EXPECT_EQ(retry.out.find("PCIe"), std::string::npos) << retry.out;
  EXPECT_EQ(retry.out.find("Hardware wird erkannt"), std::string::npos);

  // --delete wins over --retry; its error is printed once, by the front end, with code 1.
  Started removal = run_binary(launch({"--retry", "--delete", "01HZX3K9QW7R5T2V8M4N6P0A1B"}));
  EXPECT_EQ(removal.exit_code, 1);
  EXPECT_EQ(removal.err.rfind("\nFehler: --delete ", 0), 0u) << removal.err;
  EXPECT_EQ(removal.out, "");
}

}  // namespace
}  // namespace quorvalen::e2e
