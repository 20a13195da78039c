/*
 * Starts child processes with one standard stream on a new pipe and the others on /dev/null, and
 * watches other processes through pidfds. Both spawn functions create a close-on-exec pipe,
 * describe the child's descriptor layout as posix_spawn file actions, pass them to spawn_program,
 * then close the child's end in the parent and return the parent's end with the pid. ProcessHandle
 * owns one pidfd: wait_for_exit polls it, send_signal aims through it, and is_stopped and
 * unreaped_wait_status combine it with the text of /proc/<pid>/stat read by stat_fields.
 */
#include "plattform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

// Passed unchanged to posix_spawn, so the child inherits the whole environment.
extern char** environ;

namespace quorvalen {
namespace {

std::string errno_text(const char* call, int error_number) {
  // The error number is taken as an argument because posix_spawn returns it instead of setting
  // errno.
  return std::string(call) + ": " + std::strerror(error_number);
}

// posix_spawn with the argument vector built from program and arguments; the error number.
int spawn_program(pid_t& pid, const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const posix_spawn_file_actions_t& actions, short flags) {
  // argv[0] is the program path as given, followed by the arguments unchanged.
  std::vector<std::string> argv_texts;
  argv_texts.push_back(program.string());
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The char pointers point into argv_texts, which is complete before this loop and outlives the
  // posix_spawn call.
  for (std::string& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, flags);
  // posix_spawn does not search PATH, so program must be a path to the file; the result is 0 or an
  // error number.
  int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return result;
}

// The fields of /proc/<pid>/stat from the state on (field 3). The command name before them
// may hold blanks and parentheses: they follow the last ')'.
std::optional<std::string> stat_fields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  // A file that cannot be opened reads as empty text, so rfind below finds nothing and the result
  // is nothing.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return std::nullopt;
  // For "1234 (a) b) S 1 ..." the last ')' is the one before S, giving " S 1 ..."; the leading
  // blank is skipped by stream extraction.
  return text.substr(close_paren + 1);
}

}  // namespace

Ergebnis<std::filesystem::path> own_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty path is treated as a failure even when read_symlink reports no error.
  if (error || path.empty()) return fehler("Programmdatei unbekannt: " + error.message());
  return path;
}

Ergebnis<ChildWithInput> spawn_with_input_pipe(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fehler(errno_text("pipe2", errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves the child's copy without close-on-exec; both original ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // A session of its own: a terminal's Ctrl+C or hang-up reaches the process group in front,
  // and must not end the child together with its parent.
  pid_t pid = -1;
  int result = spawn_program(pid, program, arguments, actions, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps only the write end, so the child sees end of input once ends[1] is closed.
  close(ends[0]);
  if (result != 0) {
    close(ends[1]);
    return fehler(errno_text("posix_spawn", result));
  }
  // The caller owns input_fd and must close it; that close is what ends the child's input.
  return ChildWithInput{pid, ends[1]};
}

Ergebnis<ChildWithOutput> spawn_with_output_pipe(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fehler(errno_text("pipe2", errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The write end becomes the child's standard output; the original ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  pid_t pid = -1;
  // Flags 0: the child stays in the parent's session and process group.
  int result = spawn_program(pid, program, arguments, actions, 0);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets reads of output_fd see end of file once the child's copies
  // are closed.
  close(ends[1]);
  if (result != 0) {
    close(ends[0]);
    return fehler(errno_text("posix_spawn", result));
  }
  // The caller owns output_fd and must close it.
  return ChildWithOutput{pid, ends[0]};
}

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid) {
  // Zero and negative ids do not name a single process.
  if (pid <= 0) return std::nullopt;
  // A negative result covers both a missing process and a kernel without pidfd_open.
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return std::nullopt;
  // pidfd_open's descriptor is close-on-exec already.
  return ProcessHandle(pid, static_cast<int>(fd));
}

// The moved-from handle keeps its pid but has fd -1, so its destructor closes nothing.
ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), fd_(other.fd_) { other.fd_ = -1; }

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    pid_ = other.pid_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) close(fd_);
}

bool ProcessHandle::wait_for_exit(std::optional<std::chrono::milliseconds> limit) const {
  using Clock = std::chrono::steady_clock;
  // Without a limit the deadline is never read; poll then waits with -1.
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  while (true) {
    int timeout_ms = -1;
    if (limit) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Remaining time is clamped to fit poll's int timeout; a passed deadline gives 0, a check
      // without waiting. With a 250 ms limit and an interruption after 100 ms, the next poll waits
      // 150 ms.
      timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, 1'000'000'000));
    }
    pollfd entry{fd_, POLLIN, 0};
    // A pidfd becomes readable when its process terminates.
    int ready = poll(&entry, 1, timeout_ms);
    if (ready > 0) return true;
    if (ready == 0) return false;
    // Interruptions loop with a new timeout; any other poll error counts as not ended.
    if (errno != EINTR) return false;
  }
}

bool ProcessHandle::send_signal(int signal_number) const {
  // Fails for example when the process has already been reaped.
  return syscall(SYS_pidfd_send_signal, fd_, signal_number, nullptr, 0) == 0;
}

bool ProcessHandle::is_stopped() const {
  std::optional<std::string> fields = stat_fields(pid_);
  // The pidfd tells whether the id still names this process and not a later one.
  if (!fields || wait_for_exit(std::chrono::milliseconds(0))) return false;
  std::istringstream in(*fields);
  std::string state;
  in >> state;
  return state == "T" || state == "t";
}

std::optional<int> ProcessHandle::unreaped_wait_status() const {
  // Only an ended process is looked at; its /proc entry exists only until it is reaped.
  if (!wait_for_exit(std::chrono::milliseconds(0))) return std::nullopt;
  std::optional<std::string> text = stat_fields(pid_);
  if (!text) return std::nullopt;
  std::istringstream fields(*text);
  std::string field;
  // Field 3 is the state, field 52 the exit status as waitpid reports it.
  for (int number = 3; fields >> field; ++number) {
    // A state other than "Z" means the entry is not a zombie, so there is no status to read.
    if (number == 3 && field != "Z") return std::nullopt;
    if (number == 52) {
      try {
        // std::stoi throws on text that is not a number or out of range; both give nothing.
        return std::stoi(field);
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  // Reached when the line has fewer than 52 fields.
  return std::nullopt;
}

}  // namespace quorvalen
