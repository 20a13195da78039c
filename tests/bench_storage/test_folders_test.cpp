/*
 * Tests the helpers that create and remove test folders. A test folder is created once, and a test
 * file written into it leaves no directory entry. A stop request ends writing with nothing left
 * behind, and releasing the file removes its folder. After process-end cleanup, no new test folder
 * can be made.
 */
#include "bench/storage/test_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "bench/stop_flag.h"
#include "bench/storage/test_file.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

class TestFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_test_folders_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(TestFolders, ATestFileHasNoNameFromItsFirstByteAndAStopEndsItsWriting) {
  const std::string folder = (root_ / "quorvalen_ssd_1_0").string();
  // make_test_folder returns 0 or an errno value; a second call on the same folder gives EEXIST.
  ASSERT_EQ(make_test_folder(folder), 0);
  EXPECT_EQ(make_test_folder(folder), EEXIST);
  auto created = create_test_file(folder, 2 * 1048576);
  ASSERT_TRUE(created.ok()) << created.fehler();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(fs::file_size(created->open_path()), 2u * 1048576);

  // The flag is cleared right after the call so later tests are not stopped.
  STOP_REQUESTED.store(true);
  auto stopped = create_test_file(folder, 2 * 1048576);
  STOP_REQUESTED.store(false);
  EXPECT_FALSE(stopped.ok());
  EXPECT_TRUE(fs::is_empty(folder));

  release_test_file(*created);
  // Releasing the file also removes its folder.
  EXPECT_FALSE(fs::exists(folder));
}

// In a child of its own: after it, the process takes no new test folder.
TEST_F(TestFolders, AnEndingProcessRemovesThemAllAndTakesNoMore) {
  const fs::path first = root_ / "quorvalen_ssd_1_0", second = root_ / "quorvalen_ssd_1_1";
  // The test runs in a child process because cleanup blocks further test folders for the rest of
  // the process. std::_Exit skips exit handlers, so only the exit code reports the result.
  EXPECT_EXIT(
      {
        bool ok = make_test_folder(first) == 0 && make_test_folder(second) == 0;
        std::ofstream(second / "quorvalen_probe_1.bin") << "left over";
        remove_test_folders_now();
        ok = ok && !fs::exists(first) && !fs::exists(second);
        ok = ok && make_test_folder(first) == ECANCELED && !fs::exists(first);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvalen
