/*
 * Tests the sweep that removes leftover test folders and probe files. The fixture makes a drive
 * folder and a temp folder under a root unique to each process. It creates entries and sets their
 * times relative to a fixed clock value, then calls remove_stale_test_files with a fixed own pid
 * and returns the count removed. The cases cover age and owner pid, symbolic links, and entries of
 * other users.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "bench/storage/stale_test_files.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

class StaleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_stale_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "laufwerk");
    fs::create_directories(root_ / "temp");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates a folder (with a file inside) or a file, last written `age_s` seconds before kNow.
  fs::path make(const fs::path& path, bool folder, long age_s) {
    if (folder) {
      fs::create_directories(path);
      std::ofstream(path / "testdatei.bin") << "x";
    } else {
      std::ofstream(path) << "x";
    }
    set_age(path, age_s);
    return path;
  }
  void set_age(const fs::path& path, long age_s) {
    // Both the access time and the modification time are set to kNow minus the age.
    struct timespec times[2] = {{kNow - age_s, 0}, {kNow - age_s, 0}};
    // AT_SYMLINK_NOFOLLOW stamps a link itself, not its target.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::uint64_t sweep() {
    return remove_stale_test_files({(root_ / "laufwerk").string()}, (root_ / "temp").string(), kOwnPid, kNow);
  }

  // A fixed pid and clock make the outcome independent of the real process and the real time.
  static constexpr long kOwnPid = 4242;
  static constexpr std::time_t kNow = 1'900'000'000;
  fs::path root_;
};

TEST_F(StaleFiles, RemovesOnlyOtherProcessesLeftoversOlderThanTenMinutes) {
  auto drive = root_ / "laufwerk";
  auto temp = root_ / "temp";
  auto young = make(drive / "quorvalen_ssd_77_0", true, 5 * 60);
  auto old = make(drive / "quorvalen_ssd_77_1", true, 11 * 60);
  auto own = make(drive / "quorvalen_ssd_4242_0", true, 60 * 60);
  auto future = make(drive / "quorvalen_ssd_78_0", true, -60 * 60);
  auto old_probe = make(temp / "quorvalen_probe_77.bin", false, 11 * 60);
  auto own_probe = make(temp / "quorvalen_probe_4242.bin", false, 60 * 60);
  auto too_short = make(temp / "quorvalen_probe_", false, 60 * 60);
  auto unrelated = make(temp / "andere_datei", false, 60 * 60);

  // Only pid 77's 11-minute-old folder and probe are removed. Kept are the 5-minute-old folder,
  // entries of pid 4242, one with a time in the future, a name with nothing after the prefix, and
  // an unrelated name.
  EXPECT_EQ(sweep(), 2u);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(old_probe));
  for (const auto& kept : {young, own, future, own_probe, too_short, unrelated}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
}

TEST_F(StaleFiles, NeverFollowsOrRemovesALink) {
  auto elsewhere = make(root_ / "wichtig", true, 60 * 60);
  auto link = root_ / "laufwerk" / "quorvalen_ssd_77_5";
  fs::create_directory_symlink(elsewhere, link);
  set_age(link, 60 * 60);
  // A stale test folder that holds a link to precious data: the link goes, the data stays.
  auto stale = make(root_ / "temp" / "quorvalen_ssd_77_6", true, 60 * 60);
  fs::create_directory_symlink(elsewhere, stale / "verweis");
  set_age(stale, 60 * 60);

  // The link named like a test folder is kept. The real stale folder is removed along with the
  // link inside it, but the link's target stays.
  EXPECT_EQ(sweep(), 1u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(elsewhere / "testdatei.bin"));
}

TEST_F(StaleFiles, LeavesOtherUsersEntriesAlone) {
  auto foreign = make(root_ / "laufwerk" / "quorvalen_ssd_77_7", true, 60 * 60);
  // Handing a folder to another user usually needs root, so without it the test is skipped.
  if (chown(foreign.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot hand a folder to another user here";
  set_age(foreign, 60 * 60);
  EXPECT_EQ(sweep(), 0u);
  EXPECT_TRUE(fs::exists(foreign / "testdatei.bin"));
}

}  // namespace
}  // namespace quorvalen
