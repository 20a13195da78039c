/*
 * Runs every storage kernel against one real 8 MiB test file created once for the whole suite.
 * Each test is skipped where the file cannot be opened for unbuffered reads. The tests check
 * kernel names, units, value counts and parameters, the queue statistics at depth 32 compared with
 * thread mode, and the lead-in and variant-name rules.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "bench/storage/io_workers.h"
#include "bench/storage/storage_kernels.h"
#include "bench/storage/test_file.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A real 8 MiB test file on the temporary folder's file system, unbuffered as in a run.
class StorageKernels : public ::testing::Test {
 protected:
  // The file is created once in static setup, so it is held by pointer until TearDownTestSuite.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("qv_kernels_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    auto created = create_test_file(folder_.string(), 8 * MIB);
    ASSERT_TRUE(created.ok()) << created.fehler();
    file_ = new TestFile(std::move(created).wert());
  }
  static void TearDownTestSuite() {
    // The test file is released before its folder is deleted.
    release_test_file(*file_);
    delete file_;
    fs::remove_all(folder_);
  }
  void SetUp() override {
    auto probe = open_file(file_->open_path(), FileAccess::UnbufferedRead);
    if (!probe.ok()) GTEST_SKIP() << "unbuffered I/O is refused here: " << probe.fehler();
  }

  static inline fs::path folder_;
  static inline TestFile* file_ = nullptr;
};

TEST_F(StorageKernels, TheTestFileHasNoNameButIsReadable) {
  // The folder is empty while the 8 MiB file stays readable: the file has no directory entry.
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(fs::file_size(file_->open_path()), 8 * MIB);
  EXPECT_EQ(compression_or_encryption(*file_), "");
}

TEST_F(StorageKernels, EveryRowMeasuresThroughTheCacheFreeFile) {
  for (const VariantKernelRow& row : STORAGE_KERNELS) {
    auto kern = row.factory(*file_);
    ASSERT_TRUE(kern.ok()) << row.name << " " << row.variant << ": " << kern.fehler();
    EXPECT_EQ((*kern)->name(), row.name);
    EXPECT_EQ((*kern)->unit(), row.unit);
    // A 200 ms measurement with 4 repeats yields one value per repeat.
    std::vector<double> values = (*kern)->run(200ms, 4);
    ASSERT_EQ(values.size(), 4u) << row.variant;
    double sum = 0;
    for (double v : values) sum += v;
    EXPECT_GT(sum, 0) << row.variant;
    EXPECT_EQ((*kern)->rejected_accesses(), 0u) << row.variant;
    CoreParams params = (*kern)->params();
    // 8 * 1024 kB matches the 8 MiB test file.
    EXPECT_EQ(params.working_set_kb, 8u * 1024);
    ASSERT_TRUE(params.variant.has_value());
    // Sizes other than 1 GiB add their size in MiB to the variant name, as in the last test.
    EXPECT_NE(params.variant->find("_8m"), std::string::npos) << *params.variant;
  }
}

TEST_F(StorageKernels, DepthThirtyTwoKeepsItsQueueFullOrFallsBackToThreads) {
  auto queued = new_ssd_rand4k_kernel(*file_, 32);
  ASSERT_TRUE(queued.ok());
  (*queued)->run(200ms, 2);
  auto stats = (*queued)->queue_stats();
  // Queue statistics exist only when the queued path ran, so they are checked only then.
  if (stats) {
    EXPECT_EQ(stats->depth, 32u);
    // More than 32 submissions in 200 ms show that the queue was refilled after completions.
    EXPECT_GT(stats->submitted, 32u);
    EXPECT_EQ(*(*queued)->params().variant, "no_buffering+overlapped_8m");
  }
  auto threads = new_ssd_rand4k_kernel_in_thread_mode(*file_, 4);
  ASSERT_TRUE(threads.ok());
  std::vector<double> values = (*threads)->run(200ms, 2);
  EXPECT_GT(values[0] + values[1], 0);
  EXPECT_FALSE((*threads)->queue_stats().has_value());
  EXPECT_EQ(*(*threads)->params().variant, "no_buffering+threads_8m");
  EXPECT_EQ((*threads)->params().threads, 4u);
}

TEST(StorageRules, LeadInAndVariantTexts) {
  // The longer measuring time gets the longer lead-in: 70 ms for 1 s and 50 ms for 200 ms.
  EXPECT_EQ(storage_lead_in(1s), 70ms);
  EXPECT_EQ(storage_lead_in(200ms), 50ms);
  // A 1 GiB file keeps the plain variant name. Other sizes add "_<MiB>m".
  EXPECT_EQ(storage_variant("no_buffering", TEST_FILE_1G), "no_buffering");
  EXPECT_EQ(storage_variant("no_buffering", 512 * MIB), "no_buffering_512m");
  EXPECT_EQ(storage_variant("no_buffering+overlapped", 2048 * MIB), "no_buffering+overlapped_2048m");
}

}  // namespace
}  // namespace quorvalen
