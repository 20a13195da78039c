/*
 * Tests KeepAwake, which holds a sleep inhibitor as a child process during a run. A script named
 * systemd-inhibit is put first in PATH. It writes its arguments and process id to files in the
 * test folder, drops its first four arguments and execs the rest, so its pid stays alive as the
 * inhibitor's. acquire is given a bus path that either exists or does not. The tests cover release
 * by the holder, ending from another thread, and cleanup after the holder is killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "plattform/priority.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// A stand-in for systemd-inhibit first in PATH: it notes its arguments and process id, then
// runs the inhibited command in its own place, as the real one keeps it running.
class KeepAwakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvalen-awake-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::ofstream(folder_ / "bus") << "";
    std::ofstream script(folder_ / "systemd-inhibit");
    script << "#!/bin/sh\necho \"$*\" > \"" << (folder_ / "args").string() << "\"\necho $$ > \""
           << (folder_ / "pid").string() << "\"\nshift 4\nexec \"$@\"\n";
    script.close();
    // owner_all makes the script executable; otherwise the PATH lookup would pass over it to a
    // later folder.
    fs::permissions(folder_ / "systemd-inhibit", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (folder_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(folder_);
  }

  std::string read(const char* name) {
    std::ifstream file(folder_ / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Waits (generously) until the inhibitor has written its pid.
  pid_t inhibitor_pid() {
    // Polls up to 1000 times at 10 ms, about ten seconds, because the script writes the pid file
    // some time after acquire returns.
    for (int i = 0; i < 1000 && read("pid").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return static_cast<pid_t>(std::atoi(read("pid").c_str()));
  }

  // Gone, or a zombie nobody has reaped yet.
  static bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (all.empty()) return true;
    // The process name in /proc/<pid>/stat is in parentheses and may itself contain ')', so the
    // state letter is read two characters after the last ')'.
    std::size_t close = all.rfind(')');
    return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'Z';
  }

  static bool ends_within_a_while(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      if (ended(pid)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path folder_;
  std::string old_path_;
};

TEST_F(KeepAwakeTest, NothingWithoutASystemBus) {
  // With no file at the bus path, acquire starts nothing: holding is false and the script never
  // wrote its args file.
  KeepAwake awake = KeepAwake::acquire((folder_ / "no-bus").c_str());
  EXPECT_FALSE(awake.holding());
  EXPECT_EQ(read("args"), "");
}

TEST_F(KeepAwakeTest, HoldsASleepInhibitorUntilReleased) {
  KeepAwake awake = KeepAwake::acquire((folder_ / "bus").c_str());
  ASSERT_TRUE(awake.holding());
  const pid_t inhibitor = inhibitor_pid();
  EXPECT_EQ(read("args").rfind("--what=sleep:idle --mode=block ", 0), 0u) << read("args");
  EXPECT_FALSE(ended(inhibitor));
  awake.release();
  EXPECT_FALSE(awake.holding());
  // release has ended the inhibitor by the time it returns, so the inhibitor is already gone or a
  // zombie when checked.
  EXPECT_TRUE(ended(inhibitor));
}

// An interrupted run ends the inhibitor from another thread; its holder then has nothing left.
TEST_F(KeepAwakeTest, EndedFromAnotherThreadTheHolderReleasesNothing) {
  KeepAwake awake = KeepAwake::acquire((folder_ / "bus").c_str());
  ASSERT_TRUE(awake.holding());
  const pid_t inhibitor = inhibitor_pid();
  std::thread([] { end_keep_awake_now(); }).join();
  EXPECT_TRUE(ended(inhibitor));
  // waitpid fails with -1 because end_keep_awake_now already reaped the child, so the later
  // release must find nothing left to end.
  EXPECT_EQ(::waitpid(inhibitor, nullptr, WNOHANG), -1);  // reaped already
  awake.release();
  EXPECT_FALSE(awake.holding());
}

TEST_F(KeepAwakeTest, AKilledRunLeavesNoInhibitorBehind) {
  pid_t run = ::fork();
  ASSERT_GE(run, 0);
  // The child acquires and then blocks in pause. SIGKILL ends it without running release or any
  // destructor, so the inhibitor has to end on its own.
  if (run == 0) {
    KeepAwake awake = KeepAwake::acquire((folder_ / "bus").c_str());
    ::pause();  // killed below, never released
    std::_Exit(0);
  }
  const pid_t inhibitor = inhibitor_pid();
  ASSERT_GT(inhibitor, 0);
  EXPECT_FALSE(ended(inhibitor));
  ::kill(run, SIGKILL);
  ::waitpid(run, nullptr, 0);
  // The inhibitor ends some time after its holder dies, so the check polls instead of looking
  // once.
  EXPECT_TRUE(ends_within_a_while(inhibitor));
}

}  // namespace
}  // namespace quorvalen
