/*
 * Runs the storage measurement pass against a temporary folder that stands in for a SATA drive in
 * the run's hardware list. One test creates an 8 MiB test file, measures every drive kernel on it
 * and checks that each kernel is either kept or dropped with diagnostics, with its name logged.
 * The other test points the drive at a missing folder and expects one refusal line, no measurement
 * and nothing left behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "bench/storage/drive_kernel_pass.h"
#include "bench/storage/drive_measurement.h"
#include "bench/storage/test_file.h"
#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DrivePass : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes apart, and TearDown removes the whole folder.
    folder_ = fs::temp_directory_path() / ("qv_pass_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // Two repetitions of 120 ms after a 40 ms warm-up keep each kernel short.
    geruest_.wiederholungen = 2;
    geruest_.nachmessen = 0;
    geruest_.dauer = 120ms;
    geruest_.aufwaermen = 40ms;
    Storage drive;
    drive.root_path = folder_.string();
    drive.bus = "sata";
    drive.model = "Testlaufwerk";
    run_.hardware.storage.push_back(drive);
    DIAGNOSTICS.take();
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> lines_;
  DriveLine line_ = [this](const std::string& text) { lines_.push_back(text); };
  fs::path folder_;
  Geruest geruest_;
  quorvalen::Run run_;
};

TEST_F(DrivePass, MeasuresEveryKernelAndAccountsForEachResult) {
  auto created = create_test_file(folder_.string(), 8 * 1048576);
  ASSERT_TRUE(created.ok()) << created.fehler();
  TestFile file = std::move(created).wert();
  // Without unbuffered reads on this file system the pass cannot run, so the test is skipped
  // rather than failed.
  if (!open_file(file.open_path(), FileAccess::UnbufferedRead).ok()) GTEST_SKIP() << "no unbuffered I/O here";

  // Drive index 0 ties the results to the single storage entry, and "_d0" is appended to each core
  // name.
  std::uint64_t written = run_drive_kernel_pass(run_, std::size_t{0}, "Laufwerk (T)", "_d0", file, geruest_, line_);
  release_test_file(file);

  std::vector<std::string> cores;
  for (const CoreResult& r : run_.results) cores.push_back(r.core);
  std::optional<Diagnostics> diagnostics = DIAGNOSTICS.take();
  std::vector<std::string> dropped;
  if (diagnostics) {
    for (const DroppedCore& d : diagnostics->dropped) dropped.push_back(d.core);
  }
  // Every kernel is either kept or dropped with its reason; none vanishes.
  for (const char* core : {"ssd_seq_read_d0", "ssd_rand4k_qd1_d0", "ssd_rand4k_qd32_d0", "ssd_seq_write_d0"}) {
    bool kept = std::find(cores.begin(), cores.end(), core) != cores.end();
    bool gone = std::find(dropped.begin(), dropped.end(), core) != dropped.end();
    EXPECT_TRUE(kept != gone) << core;
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), core), lines_.end()) << core;
  }
  EXPECT_GT(written, 0u);
  const Storage& drive = run_.hardware.storage[0];
  ASSERT_TRUE(drive.io_mb.has_value());
  // The drive's recorded I/O volume must be at least what the pass reports as written.
  EXPECT_GE(*drive.io_mb, written);
  EXPECT_FALSE(drive.foreign_mb.has_value());  // no disk counters without a disk number
}

TEST_F(DrivePass, AFolderThatCannotTakeTheTestFileIsReportedAndNothingIsLeft) {
  run_.hardware.storage[0].root_path = (folder_ / "fehlt").string();
  // The folder does not exist, so no test file can be created and measure_drive reports 0 bytes
  // written.
  std::uint64_t written = measure_drive(run_, std::size_t{0}, 1, 1, geruest_, line_);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].rfind("Laufwerk (" + (folder_ / "fehlt").string() +
                                " Testlaufwerk): keine Messung - auf dieses Laufwerk laesst sich nicht schreiben (",
                            0),
            0u)
      << lines_[0];
  EXPECT_FALSE(run_.hardware.storage[0].tested);
  // The missing subfolder is not created either, so the temporary folder stays empty.
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace quorvalen
