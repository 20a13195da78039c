/*
 * Starts the built program as a child process and watches it from the test. The constructor spawns
 * it in its own session with a merged environment, stdout and stderr closed, and stdin either
 * /dev/null or a new pseudo-terminal whose master side the object keeps. wait_for_exit polls for
 * the exit status and caches it; the destructor uses that cache to decide whether the child must
 * still be killed. terminal_output_until collects what the program writes to the terminal across
 * calls. processes_left_by scans /proc for anything still in the program's session or carrying its
 * guard's arguments.
 */
#include "window_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace quorvalen::test_support {

using Clock = std::chrono::steady_clock;

WindowProgram::WindowProgram(const ProgramStart& start) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string terminal_name;
  if (start.terminal) {
    // If any step of opening the pseudo-terminal fails, terminal_name stays empty and the program
    // gets /dev/null as stdin instead.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ >= 0 && grantpt(terminal_) == 0 && unlockpt(terminal_) == 0) terminal_name = ptsname(terminal_);
    // Held open here too, so that reading never sees the terminal hung up before or after
    // the program has it.
    if (!terminal_name.empty()) terminal_side_ = open(terminal_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (!terminal_name.empty()) {
    // Opened by the new session's leader, it becomes the controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 0, terminal_name.c_str(), O_RDWR, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // The program starts with no standard output or error at all, not redirected ones.
  posix_spawn_file_actions_addclose(&actions, 1);
  posix_spawn_file_actions_addclose(&actions, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session makes the child its leader, so its session id equals its pid; processes_left_by
  // relies on that to find what it leaves behind.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  // The map keeps one value per name, so a duplicate name keeps the last value, and entries
  // without '=' are dropped. Removals run before additions, so a name both unset and given in
  // start.env ends up with the given value.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const std::string& name : start.unset) env.erase(name);
  for (const auto& [name, value] : start.env) env[name] = value;
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into env_texts, which must stay unchanged until posix_spawn has copied the
  // strings.
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string binary = QUORVALEN_BINARY;
  char* argv[] = {binary.data(), nullptr};
  // A failed spawn leaves pid_ at -1, which makes waiting, signalling and the destructor's kill do
  // nothing.
  if (posix_spawn(&pid_, binary.c_str(), &actions, &attributes, argv, envp.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

WindowProgram::~WindowProgram() {
  // Only a child whose exit has not been collected is killed, and waitpid reaps it so no zombie is
  // left.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_side_ >= 0) close(terminal_side_);
  if (terminal_ >= 0) close(terminal_);
}

std::optional<int> WindowProgram::wait_for_exit(std::chrono::milliseconds limit) {
  // A cached exit code is returned at once, without waiting again.
  if (exit_code_ || pid_ <= 0) return exit_code_;
  const Clock::time_point deadline = Clock::now() + limit;
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A killed child is reported as 128 plus its signal: SIGTERM (15) gives 143.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Text accumulates in terminal_text_ over calls, so a piece already seen returns at once, and the
// whole text is returned, not just up to the piece. poll waits in 50 ms slices so the deadline is
// checked often; end of file or a read error stops reading early.
std::string WindowProgram::terminal_output_until(const std::string& piece, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (terminal_ >= 0 && terminal_text_.find(piece) == std::string::npos && Clock::now() < deadline) {
    pollfd entry{terminal_, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(terminal_, buffer, sizeof(buffer));
    if (n <= 0) break;
    terminal_text_.append(buffer, static_cast<std::size_t>(n));
  }
  return terminal_text_;
}

void WindowProgram::send_signal(int signal_number) const {
  if (pid_ > 0) kill(pid_, signal_number);
}

std::vector<pid_t> processes_left_by(pid_t program) {
  std::vector<pid_t> left;
  // cmdline holds arguments separated by NUL bytes, so for program 4321 the mark is "--waechter",
  // NUL, "4321", NUL, matching only that argument followed by exactly this pid.
  const std::string guard_mark = std::string("--waechter") + '\0' + std::to_string(program) + '\0';
  // The program itself leads the session, so it is listed too while it still runs.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    // A process that ends during the scan leaves its files unreadable; the empty text then has no
    // ')' and the entry is skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself contain ')' or spaces, so fields are read after
    // the last ')': state, parent, process group and session, in that order.
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(text.substr(paren + 2));
    std::string state, parent, group, session;
    fields >> state >> parent >> group >> session;
    if (state == "Z") continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (session == std::to_string(program) || arguments.find(guard_mark) != std::string::npos) left.push_back(pid);
  }
  return left;
}

}  // namespace quorvalen::test_support
