// A console run interrupted by SIGINT through its process group, as a terminal's Ctrl+C
// reaches it: whatever it was doing, it leaves no test file or folder, no private folder, no
// process and no fault report behind, and exits with 130.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.h"

namespace quorvalen::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Moment {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> lines;   // the interrupt follows the first of these output lines ...
  std::chrono::milliseconds after;  // ... by this much
};

class InterruptedRun : public GuardedRunTest {
 protected:
  // Starts the program as the leader of a process group of its own, as a shell starts a job.
  pid_t start(const std::vector<std::string>& args) {
    const std::vector<std::string> replaced = {"LOCALAPPDATA",          "HOME",           "TMPDIR",
                                               "XDG_RUNTIME_DIR",       "QUORVALEN_RUNS", "QUORVALEN_TEST_SOFTWARE_GPU",
                                               "QUORVALEN_MODUS_ZEIGEN"};
    std::vector<std::string> env_texts = {"LOCALAPPDATA=" + home_.string(), "HOME=" + home_.string(),
                                          "TMPDIR=" + (home_ / "tmp").string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (std::find(replaced.begin(), replaced.end(), text.substr(0, text.find('='))) == replaced.end())
        env_texts.push_back(text);
    }
    std::vector<char*> env;
    for (std::string& text : env_texts) env.push_back(text.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_texts{QUORVALEN_BINARY};
    arg_texts.insert(arg_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : arg_texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (home_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (home_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A foreground job's signals take their default course, even when this test was started
    // in the background with SIGINT ignored.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, QUORVALEN_BINARY, &actions, &attributes, argv.data(), env.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  bool wait_for_any_line(const std::vector<std::string>& lines, pid_t pid) {
    for (auto give_up = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < give_up;) {
      const std::string out = read_whole(home_ / "out.txt");
      for (const std::string& line : lines) {
        if (out.find(line) != std::string::npos) return true;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Waits for every process left to this test (the run's guard), each of which must end on
  // its own with 0: a Ctrl+C must not have reached it.
  void expect_leftovers_end_cleanly() {
    const std::optional<std::vector<int>> statuses = wait_for_leftovers(60s);
    ASSERT_TRUE(statuses.has_value()) << "a process of the run is still there after a minute";
    for (int status : *statuses) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a leftover process ended with " << status;
    }
  }
};

TEST_F(InterruptedRun, LeavesNothingBehindAndExitsWith130) {
  const Moment moments[] = {
      // A slow drive gets a smaller test file, announced in other words.
      {"storage, creating the test file",
       {"--only", "storage", "--repeats", "3"},
       {"Testdatei von 1024 MB anlegen", "MB statt 1024 MB"},
       0ms},
      {"storage, measuring a kernel", {"--only", "storage", "--repeats", "3"}, {"ssd_seq_read"}, 500ms},
      {"cpu, checking the load", {"--only", "cpu-1t", "--repeats", "3"}, {"Vorpruefung"}, 0ms},
      {"cpu, measuring a kernel", {"--only", "cpu-1t", "--repeats", "3"}, {"cpu_fp_simd, ein Thread"}, 500ms},
  };
  const fs::path private_folder = home_ / "tmp" / ("quorvalen-" + std::to_string(getuid()));
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    const pid_t pid = start(moment.args);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_any_line(moment.lines, pid)) << read_whole(home_ / "out.txt");
    std::this_thread::sleep_for(moment.after);
    ASSERT_EQ(kill(-pid, SIGINT), 0);

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    const std::string err = read_whole(home_ / "err.txt");
    EXPECT_NE(err.find("Lauf abgebrochen (SIGINT): nichts gespeichert, nichts gesendet.\n"), std::string::npos) << err;
    expect_leftovers_end_cleanly();

    EXPECT_TRUE(test_folders_of(pid, {"/", private_folder}).empty());
    EXPECT_FALSE(fs::exists(private_folder)) << "the empty private folder stayed";
    // No fault report was filed: the store folder, reports and all, is gone again.
    EXPECT_FALSE(fs::exists(home_ / "Quorvalen"));
  }
}

// The state letter of /proc/<pid>/stat ('T' while stopped), or nothing when it is gone.
std::optional<char> process_state(pid_t pid) {
  const std::string text = read_whole("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 >= text.size()) return std::nullopt;
  return text[paren + 2];
}

// The process that `parent` started (the run's guard), found through the parent ids in /proc.
std::optional<pid_t> child_of(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = read_whole(entry.path() / "stat");
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(text.substr(paren + 2));
    std::string state;
    pid_t parent_id = 0;
    fields >> state >> parent_id;
    if (parent_id == parent) return static_cast<pid_t>(std::stol(name));
  }
  return std::nullopt;
}

// A run or its guard stopped for longer than the hang limit and then continued is no hang:
// the run is not killed and no report is filed; it then ends through Ctrl+C as usual.
TEST_F(InterruptedRun, APauseLongerThanTheHangLimitIsNoHang) {
  struct Pause {
    const char* what;
    int stop_signal;
    bool stop_the_guard;  // else the run
  };
  const Pause pauses[] = {{"the run, by Ctrl+Z", SIGTSTP, false},
                          {"the guard, by SIGSTOP (as when the machine sleeps)", SIGSTOP, true}};
  // Each guard second lasts 100 ms: the hang limit is 18 s.
  struct GuardTiming {
    GuardTiming() { setenv("QUORVALEN_TEST_GUARD_MS_PER_S", "100", 1); }
    ~GuardTiming() { unsetenv("QUORVALEN_TEST_GUARD_MS_PER_S"); }
  } guard_timing;
  for (const Pause& pause : pauses) {
    SCOPED_TRACE(pause.what);
    const pid_t pid = start({"--only", "cpu-1t"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_any_line({"cpu_int_scalar, ein Thread"}, pid)) << read_whole(home_ / "out.txt");
    const std::optional<pid_t> guard = child_of(pid);
    ASSERT_TRUE(guard.has_value()) << "the run has no guard";
    const pid_t stopped = pause.stop_the_guard ? *guard : pid;
    ASSERT_EQ(kill(stopped, pause.stop_signal), 0);
    for (int i = 0; i < 100 && process_state(stopped) != 'T'; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(process_state(stopped), 'T') << "the stop did not take";
    std::this_thread::sleep_for(21s);  // three seconds past the limit
    ASSERT_EQ(kill(stopped, SIGCONT), 0);
    // Long enough for a guard that judged the pause a hang to kill the run.
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(kill(-pid, SIGINT), 0);

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    expect_leftovers_end_cleanly();
    EXPECT_FALSE(fs::exists(home_ / "Quorvalen")) << "a fault report was filed";
  }
}

}  // namespace
}  // namespace quorvalen::e2e
