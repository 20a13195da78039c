/*
 * Tests where the run store lives and how it is prepared. uses_local_store and store_dir read
 * QUORVALEN_RUNS on each call, choosing between the LOCALAPPDATA-based store and a runs folder
 * beside the executable. probe_store_writable creates the store with owner-only permissions. It
 * refuses folders that are links, that others can write, or that belong to another user, and it
 * removes old .part files. remove_empty_store_dirs deletes the store once it is empty, and
 * exe_in_temp_folder reports an executable folder inside TMPDIR.
 */
#include "store/store_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "plattform/folders.h"
#include "store/scratch_store.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchStore;

// Only an unset or empty value, blanks alone, or a single 0 with blanks around it keep the local
// store. 00, 0x and any word, even false, select the runs folder.
TEST(UsesLocalStore, OnlyBlanksOrZeroKeepTheLocalStore) {
  const struct {
    const char* value;  // nullptr: unset
    bool local;
  } cases[] = {{nullptr, true}, {"", true},     {"0", true},   {" 0\t", true}, {"  ", true},
               {"1", false},    {"yes", false}, {"00", false}, {"0x", false},  {"false", false}};
  for (const auto& c : cases) {
    if (c.value) ::setenv("QUORVALEN_RUNS", c.value, 1);
    else ::unsetenv("QUORVALEN_RUNS");
    EXPECT_EQ(uses_local_store(), c.local) << (c.value ? c.value : "unset");
  }
  ::unsetenv("QUORVALEN_RUNS");
}

// The same process switches stores between two calls as soon as the variable changes.
TEST(StoreDir, FollowsTheEnvironmentOnEveryCall) {
  ScratchStore store;
  EXPECT_EQ(store_dir(), store.store());
  ::setenv("QUORVALEN_RUNS", "1", 1);
  EXPECT_EQ(store_dir(), executable_folder().wert() / "runs");
  ::unsetenv("QUORVALEN_RUNS");
}

// Last written the given number of seconds ago.
void age_file(const fs::path& path, int seconds) {
  // file_time_type::clock is the clock last_write_time uses, so subtracting seconds from its now()
  // backdates the file directly.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// The first probe creates the store with mode 0700. The second probe removes only regular files
// that end in lower-case .part after a non-empty name and are old enough, so A.json.part and
// G.token.part go. The empty-named .part, the upper-case B.PART, the folder D.part, the link
// E.part and the too-young F.json.part stay.
TEST(ProbeStoreWritable, CreatesAPrivateFolderAndClearsOnlyAbandonedOwnPartFiles) {
  ScratchStore store;
  auto first = probe_store_writable();
  ASSERT_TRUE(first.ok()) << first.fehler();
  EXPECT_EQ(*first, store.store());
  struct stat info {};
  ASSERT_EQ(::stat(store.store().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const fs::path s = store.store();
  test_support::write_text(s / "A.json.part", "x");
  test_support::write_text(s / "F.json.part", "another running copy is writing this");
  test_support::write_text(s / "G.token.part", "x");
  test_support::write_text(s / ".part", "x");
  test_support::write_text(s / "B.PART", "x");
  test_support::write_text(s / "C.json", "x");
  fs::create_directory(s / "D.part");
  test_support::write_text(store.root() / "outside", "x");
  fs::create_symlink(store.root() / "outside", s / "E.part");
  for (const char* old : {"A.json.part", "G.token.part", ".part", "B.PART", "C.json", "D.part"})
    age_file(s / old, 3600);
  // A few seconds under the limit: the age is counted in whole seconds.
  age_file(s / "F.json.part", 590);
  ASSERT_TRUE(probe_store_writable().ok());
  EXPECT_FALSE(fs::exists(s / "A.json.part"));
  EXPECT_FALSE(fs::exists(s / "G.token.part"));
  // The probe leaves no test file of its own behind.
  EXPECT_FALSE(fs::exists(s / "schreibprobe.tmp"));
  for (const char* stays : {"F.json.part", ".part", "B.PART", "C.json", "D.part", "E.part"}) {
    // symlink_status checks the link E.part itself, not its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(s / stays))) << stays;
  }
  // The link was not followed: the file outside the store is untouched.
  EXPECT_TRUE(fs::exists(store.root() / "outside"));
}

// With a regular file where the store folder belongs, the probe fails and reports that path with
// the system's error text.
TEST(ProbeStoreWritable, ReportsTheFailingStep) {
  ScratchStore store;
  test_support::write_text(store.store(), "a file where the folder belongs");
  auto probe = probe_store_writable();
  ASSERT_FALSE(probe.ok());
  EXPECT_EQ(probe.fehler(), store.store().string() + ": Not a directory");
}

// Each case first lets a probe build a correct store. It then swaps the store or its reports
// folder for a link to an outside folder, or widens its permissions. The probe must fail naming
// that folder, and the aged A.json.part beyond the link must survive, so no cleanup runs through a
// refused folder.
TEST(ProbeStoreWritable, RefusesAStoreOrReportsFolderThatIsNotTheUsersOwn) {
  const struct {
    const char* name;
    const char* folder;  // relative to the store folder
    bool link;
    fs::perms extra;
    std::string reason;
  } cases[] = {
      {"store is a link", "", true, fs::perms::none, ": ein symbolischer Link, kein eigener Ordner"},
      {"reports is a link", "reports", true, fs::perms::none, ": ein symbolischer Link, kein eigener Ordner"},
      {"store open to the group", "", false, fs::perms::group_write, ": auch fuer andere beschreibbar"},
      {"reports open to all", "reports", false, fs::perms::others_write, ": auch fuer andere beschreibbar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchStore store;
    const fs::path target = store.root() / "elsewhere";
    fs::create_directories(target);
    test_support::write_text(target / "A.json.part", "someone else's");
    age_file(target / "A.json.part", 3600);
    ASSERT_TRUE(probe_store_writable().ok());
    // An empty folder string means the store folder itself.
    const fs::path folder = c.folder[0] ? store.store() / c.folder : store.store();
    if (c.link) {
      // The real folder is cleared first because create_directory_symlink fails on an existing
      // path.
      fs::remove_all(folder);
      fs::create_directory_symlink(target, folder);
    } else {
      fs::create_directories(folder);
      fs::permissions(folder, c.extra, fs::perm_options::add);
    }
    auto probe = probe_store_writable();
    ASSERT_FALSE(probe.ok());
    EXPECT_EQ(probe.fehler(), folder.string() + c.reason);
    EXPECT_TRUE(fs::exists(target / "A.json.part"));
  }
  if (::getuid() == 0) {  // only root can hand a folder to someone else
    ScratchStore store;
    ASSERT_TRUE(probe_store_writable().ok());
    // Store ownership passes to another user and group id.
    ASSERT_EQ(::chown(store.store().c_str(), 65534, 65534), 0);
    EXPECT_EQ(probe_store_writable().fehler(), store.store().string() + ": gehoert einem anderen Benutzer");
  }
}

// While reports still holds a file, the store stays and the result is not checked. Once the file
// is gone the call succeeds and the store folder is removed as well.
TEST(RemoveEmptyStoreDirs, LeavesFoldersThatStillHoldSomething) {
  ScratchStore store;
  ASSERT_TRUE(probe_store_writable().ok());
  fs::create_directory(store.store() / "reports");
  test_support::write_text(store.store() / "reports" / "R.json", "{}");
  (void)remove_empty_store_dirs();
  EXPECT_TRUE(fs::exists(store.store() / "reports" / "R.json"));
  fs::remove(store.store() / "reports" / "R.json");
  EXPECT_TRUE(remove_empty_store_dirs().ok());
  EXPECT_FALSE(fs::exists(store.store()));
}

// The executable's folder is reported when it sits directly inside TMPDIR, with or without a
// trailing slash. TMPDIR equal to that folder, below it, or a sibling of it reports nothing.
TEST(ExeInTempFolder, ReportsOnlyFoldersBelowTheTemporaryFolder) {
  const fs::path exe_folder = executable_folder().wert();
  const struct {
    fs::path tmpdir;
    bool reported;
  } cases[] = {
      {exe_folder.parent_path(), true},
      {exe_folder.parent_path().string() + "/", true},
      {exe_folder, false},  // placed directly in the temporary folder
      {exe_folder / "below", false},
      {exe_folder.parent_path() / "other", false},
  };
  for (const auto& c : cases) {
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    const auto found = exe_in_temp_folder();
    EXPECT_EQ(found.has_value(), c.reported) << c.tmpdir;
    if (found) {
      // A reported value is the executable's folder itself, not TMPDIR.
      EXPECT_EQ(*found, exe_folder);
    }
  }
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace quorvalen
