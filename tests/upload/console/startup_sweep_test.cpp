/*
 * Checks that the startup sweep deletes, on every drive that has a root path, only leftover run
 * folders and probe files old enough, and returns how many it removed.
 */
#include "messlauf/startup_sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "store/scratch_store.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Sets both access and modification time to the given number of seconds before now, on a link
// itself rather than its target, so the sweep sees the entry as that old.
void age(const fs::path& path, std::time_t seconds) {
  const timespec when[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW);
}

TEST(SweepLeftoverFiles, RemovesOldLeftoversOfOtherRunsOnTheDrives) {
  test_support::ScratchStore mount, temp;
  // The private temporary folder is searched too: keep it inside the test's own folder.
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", temp.root().c_str(), 1);
  const fs::path root = mount.root();
  fs::create_directory(root / "quorvalen_ssd_4711_1");
  test_support::write_text(root / "quorvalen_ssd_4711_1" / "data", "x");
  test_support::write_text(root / "quorvalen_probe_4711.bin", "x");
  fs::create_directory(root / "quorvalen_ssd_4712_1");  // five minutes old: may still be measuring
  test_support::write_text(root / "notes.txt", "x");
  age(root / "quorvalen_ssd_4711_1", 3600);
  age(root / "quorvalen_probe_4711.bin", 3600);
  age(root / "quorvalen_ssd_4712_1", 300);
  age(root / "notes.txt", 3600);

  // The Storage without root_path comes first and the count still reaches 2 (the old folder and
  // the old probe file), so such entries are passed over rather than ending the sweep.
  Storage with_root, without_root;
  with_root.root_path = root.string();
  EXPECT_EQ(sweep_leftover_files({without_root, with_root}), 2u);
  EXPECT_FALSE(fs::exists(root / "quorvalen_ssd_4711_1"));
  EXPECT_FALSE(fs::exists(root / "quorvalen_probe_4711.bin"));
  EXPECT_TRUE(fs::exists(root / "quorvalen_ssd_4712_1"));
  EXPECT_TRUE(fs::exists(root / "notes.txt"));
  // The second sweep removes nothing, so the result counts deletions, not matching names.
  EXPECT_EQ(sweep_leftover_files({with_root}), 0u);
}

}  // namespace
}  // namespace quorvalen
