/*
 * Tests the folder helpers against a controlled environment. store_folder picks LOCALAPPDATA, then
 * XDG_DATA_HOME, then HOME/.local/share, skipping empty or relative bases.
 * drop_relative_base_folders unsets or trims XDG variables that hold relative paths, and
 * display_path writes the home folder as a tilde. private_temp_root and
 * remove_own_temp_folder_if_empty manage a per-user folder that must have mode 0700. ScopedEnv
 * puts back every variable a test changed, and each test gets a fresh scratch folder that TearDown
 * removes.
 */
#include "plattform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the first change to a name records its old value, so several set calls in one test
    // still restore the value from before the test, not an intermediate one.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // An unset variable is recorded as nullopt, so the destructor unsets it again instead of
      // setting it to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X characters in place and creates the folder, so the pattern
    // must be a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "quorvalen-folders-XXXXXX").string();
    scratch_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(scratch_); }
  fs::path scratch_;
  ScopedEnv env_;
};

TEST_F(Folders, StoreFolderFollowsTheEnvironment) {
  env_.set("HOME", "/home/anna");
  env_.set("LOCALAPPDATA", "/daten");
  env_.set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(store_folder(), fs::path("/daten/Quorvalen"));
  // An empty LOCALAPPDATA counts as unset, so the lookup falls through to XDG_DATA_HOME.
  env_.set("LOCALAPPDATA", "");
  EXPECT_EQ(store_folder(), fs::path("/xdg/Quorvalen"));
  env_.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(store_folder(), fs::path("/home/anna/.local/share/Quorvalen"));
}

// Only an absolute value is taken as a base. A relative value, one starting with "./" or "~", or
// an empty one is skipped like an unset variable, and the lookup moves on to the next source.
TEST_F(Folders, RelativeStoreBasesAreIgnored) {
  env_.set("HOME", "/home/anna");
  const struct {
    std::optional<std::string> local_app_data;
    std::optional<std::string> data_home;
    fs::path store;
  } cases[] = {
      {std::nullopt, "/xdg", "/xdg/Quorvalen"},
      {std::nullopt, "relstore", "/home/anna/.local/share/Quorvalen"},
      {std::nullopt, "./relstore", "/home/anna/.local/share/Quorvalen"},
      {std::nullopt, "~/data", "/home/anna/.local/share/Quorvalen"},  // no shell expands it here
      {std::nullopt, "", "/home/anna/.local/share/Quorvalen"},
      {std::nullopt, std::nullopt, "/home/anna/.local/share/Quorvalen"},
      {"rel", "/xdg", "/xdg/Quorvalen"},
      {"./rel", std::nullopt, "/home/anna/.local/share/Quorvalen"},
      {"~/lokal", "relstore", "/home/anna/.local/share/Quorvalen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local_app_data.value_or("(not set)") + " / " + c.data_home.value_or("(not set)"));
    env_.set("LOCALAPPDATA", c.local_app_data);
    env_.set("XDG_DATA_HOME", c.data_home);
    EXPECT_EQ(store_folder(), c.store);
  }
}

// XDG_DATA_DIRS keeps only its absolute entries, in order, so
// "share:/usr/local/share::/usr/share:../x" becomes "/usr/local/share:/usr/share". A list with no
// absolute entry, such as "etc:xdg", is removed. Variables that name no folder are left alone.
TEST_F(Folders, RelativeBaseFoldersLeaveTheEnvironment) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
  } cases[] = {
      {"XDG_DATA_HOME", "relstore", std::nullopt},
      {"XDG_CONFIG_HOME", "/home/anna/conf", "/home/anna/conf"},
      {"XDG_STATE_HOME", "state", std::nullopt},
      {"XDG_CACHE_HOME", "./cache", std::nullopt},
      {"XDG_RUNTIME_DIR", "run/user/0", std::nullopt},
      {"XDG_DATA_DIRS", "share:/usr/local/share::/usr/share:../x", "/usr/local/share:/usr/share"},
      {"XDG_CONFIG_DIRS", "etc:xdg", std::nullopt},
      {"XDG_CONFIG_DIRS", "/etc/xdg", "/etc/xdg"},
      {"XDG_CACHE_HOME", std::nullopt, std::nullopt},
      {"XDG_SESSION_TYPE", "x11", "x11"},  // names no folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.before.value_or("(not set)"));
    env_.set(c.name, c.before);
    // Each case sets and checks one variable only; values left by earlier cases stay set until the
    // fixture ends.
    drop_relative_base_folders();
    const char* after = std::getenv(c.name);
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.after);
  }
}

TEST_F(Folders, DisplayPathWritesTheHomeFolderAsTilde) {
  // A trailing slash on HOME still matches. The match runs by whole path component, so a path that
  // only shares the home prefix as text is not shortened.
  env_.set("HOME", "/home/anna/");
  EXPECT_EQ(display_path("/home/anna/.local/share/Quorvalen"), "~/.local/share/Quorvalen");
  EXPECT_EQ(display_path("/home/anna"), "~");
  EXPECT_EQ(display_path("/home/annabel/x"), "/home/annabel/x");
  EXPECT_EQ(display_path("/tmp/x"), "/tmp/x");
}

// With XDG_RUNTIME_DIR unset, the root is TMPDIR/quorvalen-<uid>. It is created with mode 0700 and
// reused while it keeps that mode. It is refused once widened to 0755, and refused when it is a
// symbolic link, even one pointing to a private folder.
TEST_F(Folders, PrivateTempRootIsMadePrivateOrRefused) {
  env_.set("XDG_RUNTIME_DIR", std::nullopt);
  env_.set("TMPDIR", scratch_.string());
  const fs::path expected = scratch_ / ("quorvalen-" + std::to_string(::getuid()));

  auto made = private_temp_root();
  ASSERT_TRUE(made.ok()) << made.fehler();
  EXPECT_EQ(*made, expected);
  struct stat info {};
  // lstat describes the entry at the path itself, not a link target, so the mode check applies to
  // the folder that was actually created.
  ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(private_temp_root().ok());  // an existing private folder is taken again

  ::chmod(expected.c_str(), 0755);
  EXPECT_FALSE(private_temp_root().ok());

  fs::remove_all(expected);
  fs::create_directory(scratch_ / "elsewhere");
  ::chmod((scratch_ / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(scratch_ / "elsewhere", expected);
  EXPECT_FALSE(private_temp_root().ok());  // a planted link is never followed
}

// The own folder stays while it holds a file and goes once it is empty. The folder named by
// XDG_RUNTIME_DIR is left in place even when empty and private.
TEST_F(Folders, OnlyAnEmptyOwnTemporaryFolderIsRemoved) {
  env_.set("XDG_RUNTIME_DIR", std::nullopt);
  env_.set("TMPDIR", scratch_.string());
  const fs::path own = scratch_ / ("quorvalen-" + std::to_string(::getuid()));
  ASSERT_TRUE(private_temp_root().ok());
  std::ofstream(own / "datei") << "x";
  remove_own_temp_folder_if_empty();
  EXPECT_TRUE(fs::exists(own / "datei"));
  fs::remove(own / "datei");
  remove_own_temp_folder_if_empty();
  EXPECT_FALSE(fs::exists(own));

  // The session's runtime folder is never ours to remove, empty or not.
  const fs::path runtime = scratch_ / "run";
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  env_.set("XDG_RUNTIME_DIR", runtime.string());
  remove_own_temp_folder_if_empty();
  EXPECT_TRUE(fs::exists(runtime));
}

// The runtime folder becomes the root only while its mode is 0700; at 0755 the per-user folder
// under TMPDIR is used instead.
TEST_F(Folders, RuntimeFolderIsUsedOnlyWhenPrivate) {
  const fs::path runtime = scratch_ / "run";
  fs::create_directory(runtime);
  env_.set("TMPDIR", scratch_.string());
  env_.set("XDG_RUNTIME_DIR", runtime.string());
  ::chmod(runtime.c_str(), 0700);
  EXPECT_EQ(*private_temp_root(), runtime);
  ::chmod(runtime.c_str(), 0755);
  EXPECT_EQ(*private_temp_root(), scratch_ / ("quorvalen-" + std::to_string(::getuid())));
}

}  // namespace
}  // namespace quorvalen
