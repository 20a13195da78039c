// Starts the built program the way a shell would, with each standard handle a file, a pipe,
// /dev/null or closed, and collects what it wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvalen::e2e {

enum class Handle { File, Pipe, Null, Closed, Terminal };  // Terminal: a pseudo-terminal nobody reads

struct Started {
  int exit_code = -1;
  std::string out;  // for Handle::File and Handle::Pipe
  std::string err;
};

struct Launch {
  std::vector<std::string> args{};
  std::map<std::string, std::string> env{};  // added to (or replacing in) this process's environment
  std::vector<std::string> unset{};          // removed from it
  std::string input{};                       // standard input as a file with this content
  std::vector<std::string> wrapper{};        // a program (looked up in PATH) that starts the binary, e.g. prlimit
  Handle in = Handle::File;
  Handle out = Handle::File;
  Handle err = Handle::File;
};

inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::filesystem::path scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvalen-e2e-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

// A run's crash guard removes the empty store folders after the run has ended, maybe just
// while a test removes its scratch folder too: a file vanishing midway is no failure.
inline void remove_scratch_tree(const std::filesystem::path& folder) {
  std::error_code busy;
  for (int tries = 0; tries < 3 && std::filesystem::exists(folder); ++tries) std::filesystem::remove_all(folder, busy);
}

// A test whose program runs with its crash guard: a scratch home with a temporary folder, and
// this test as subreaper, so that it can wait for the guard, which lives on after the run.
class GuardedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = scratch_folder();
    std::filesystem::create_directories(home_ / "tmp");
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    remove_scratch_tree(home_);
  }

  std::filesystem::path home_;
};

// The drive test folders "quorvalen_ssd_<pid>_<n>" of one process in the given places.
inline std::vector<std::filesystem::path> test_folders_of(pid_t pid, const std::vector<std::filesystem::path>& places) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = "quorvalen_ssd_" + std::to_string(pid) + "_";
  for (const std::filesystem::path& place : places) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(place, error), end; !error && it != end; it.increment(error)) {
      if (it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path());
    }
  }
  return found;
}

inline Started run_binary(const Launch& launch) {
  const std::filesystem::path folder = scratch_folder();
  const std::filesystem::path in_file = folder / "in", out_file = folder / "out", err_file = folder / "err";
  std::ofstream(in_file, std::ios::binary) << launch.input;

  int out_pipe[2] = {-1, -1};
  int terminal = -1;
  std::string terminal_name;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  auto route = [&](int fd, Handle handle, const std::filesystem::path& file, int flags) {
    switch (handle) {
      case Handle::File: posix_spawn_file_actions_addopen(&actions, fd, file.c_str(), flags, 0600); break;
      case Handle::Null: posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0); break;
      case Handle::Closed: posix_spawn_file_actions_addclose(&actions, fd); break;
      case Handle::Terminal:
        if (terminal < 0) {
          terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
          if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return;
          terminal_name = ::ptsname(terminal);
        }
        posix_spawn_file_actions_addopen(&actions, fd, terminal_name.c_str(), O_RDWR | O_NOCTTY, 0);
        break;
      case Handle::Pipe:
        if (out_pipe[0] < 0 && ::pipe2(out_pipe, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], fd);
        break;
    }
  };
  route(0, launch.in, in_file, O_RDONLY);
  route(1, launch.out, out_file, O_WRONLY | O_CREAT | O_TRUNC);
  route(2, launch.err, err_file, O_WRONLY | O_CREAT | O_TRUNC);

  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& name : launch.unset) env.erase(name);
  for (const auto& [name, value] : launch.env) env[name] = value;
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string binary = QUORVALEN_BINARY;
  std::vector<std::string> arg_texts = launch.wrapper;
  arg_texts.push_back(binary);
  arg_texts.insert(arg_texts.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  Started started;
  pid_t child = -1;
  int failed = ::posix_spawnp(&child, arg_texts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  if (failed == 0) {
    std::string piped;
    if (out_pipe[0] >= 0) {
      char buffer[4096];
      ssize_t got;
      while ((got = ::read(out_pipe[0], buffer, sizeof buffer)) > 0)
        piped.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    started.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    started.out = launch.out == Handle::Pipe ? piped : read_whole(out_file);
    started.err = launch.err == Handle::Pipe ? piped : read_whole(err_file);
  }
  if (out_pipe[0] >= 0) ::close(out_pipe[0]);
  if (terminal >= 0) ::close(terminal);
  std::filesystem::remove_all(folder);
  return started;
}

// A run's crash guard lives on after the run (it removes the empty store folders last). Once
// this process is a subreaper (prctl PR_SET_CHILD_SUBREAPER), such leftovers become its
// children: waits at most `limit` for every child left and returns their wait statuses, or
// nothing when one is still there at the end.
inline std::optional<std::vector<int>> wait_for_leftovers(std::chrono::milliseconds limit) {
  std::vector<int> statuses;
  for (auto give_up = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < give_up;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended < 0) return statuses;  // no child left
    if (ended > 0) {
      statuses.push_back(status);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return std::nullopt;
}

}  // namespace quorvalen::e2e
