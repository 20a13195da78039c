#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/run_binary.h"
#include "e2e/stored_run.h"
#include "plattform/folders.h"

extern char** environ;

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The console program measuring only the drives, with its own store folder.
class StorageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("qv_storage_run_" + std::to_string(getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    // A run's crash guard lives on after the run; as subreaper this test can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    std::error_code ignored;  // a crash guard may still be tidying the store folder
    fs::remove_all(home_, ignored);
  }

  // `extra`: more NAME=value settings for the run.
  pid_t start(std::vector<std::string> extra = {}) {
    std::string store = "LOCALAPPDATA=" + home_.string();
    std::vector<std::string> env_texts = {store};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("LOCALAPPDATA=", 0) != 0) env_texts.push_back(*e);
    }
    env_texts.insert(env_texts.end(), extra.begin(), extra.end());
    std::vector<char*> env;
    for (std::string& t : env_texts) env.push_back(t.data());
    env.push_back(nullptr);
    std::string out = (home_ / "ausgabe.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* argv[] = {QUORVALEN_BINARY, "--only", "storage", "--repeats", "3", nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, QUORVALEN_BINARY, &actions, nullptr, const_cast<char**>(argv), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  // Test folders of one process in the places a system-drive measurement may use.
  static std::vector<fs::path> test_folders_of(pid_t pid) {
    std::vector<fs::path> places = {"/"};
    if (auto temp = private_temp_root(); temp.ok()) places.push_back(temp.wert());
    return e2e::test_folders_of(pid, places);
  }

  fs::path home_;
};

TEST_F(StorageRun, MeasuresTheSystemDriveAndLeavesNothingBehind) {
  pid_t pid = start();
  int status = wait_for(pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(test_folders_of(pid).empty());

  const std::optional<quorvalen::Run> saved = e2e::stored_run(home_ / "Quorvalen");
  ASSERT_TRUE(saved.has_value()) << "the run waits in the store";
  std::vector<std::string> cores;
  for (const CoreResult& r : saved->results) cores.push_back(r.core);
  for (const char* core : {"ssd_seq_read", "ssd_rand4k_qd1", "ssd_seq_write"}) {
    EXPECT_NE(std::find(cores.begin(), cores.end(), core), cores.end()) << core;
  }
  const Storage* system = nullptr;
  for (const Storage& s : saved->hardware.storage) {
    if (s.is_system) system = &s;
  }
  if (system) {
    EXPECT_TRUE(system->tested);
    EXPECT_EQ(system->suffix, std::optional<std::string>(""));
    EXPECT_TRUE(system->io_mb.has_value());
  }
}

TEST_F(StorageRun, AKilledRunLeavesNoTestFileAndTheNextRunSweepsItsFolder) {
  pid_t pid = start();
  std::vector<fs::path> folders;
  auto give_up = std::chrono::steady_clock::now() + 120s;
  // Wait until the test file is being measured (unlinked, its folder empty), then kill.
  while (std::chrono::steady_clock::now() < give_up) {
    folders = test_folders_of(pid);
    if (!folders.empty() && fs::is_empty(folders[0])) break;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  wait_for(pid);
  // A killed run's crash guard goes on until it has filed its report.
  EXPECT_TRUE(e2e::wait_for_leftovers(60s).has_value()) << "the killed run's guard is still there after a minute";
  ASSERT_FALSE(folders.empty()) << "the run never placed a test file";
  EXPECT_TRUE(fs::is_empty(folders[0])) << "the test file outlived its process";

  // Ten minutes later, the next run's sweep removes the folder. The sweep comes before the
  // measuring, which may then be short.
  struct timespec old[2] = {{time(nullptr) - 11 * 60, 0}, {time(nullptr) - 11 * 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folders[0].c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  pid_t again = start({"QUORVALEN_TEST_MESSDAUER_MS=20"});
  int status = wait_for(again);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(folders[0]));
}

}  // namespace
}  // namespace quorvalen
