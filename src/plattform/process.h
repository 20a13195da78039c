// Processes of the crash guard: a copy of the running program started with a pipe on its
// standard input, and a handle on another process that cannot be confused with a later
// process of the same id (pidfd).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

// The running program's file (/proc/self/exe resolved).
Ergebnis<std::filesystem::path> own_executable_path();

struct ChildWithInput {
  pid_t pid = -1;
  int input_fd = -1;  // write end of the child's standard input; close-on-exec
};

// Starts program with the argument vector (no shell) in a session of its own; standard input
// is a new pipe, standard output and standard error are /dev/null. Environment and folder are
// inherited.
Ergebnis<ChildWithInput> spawn_with_input_pipe(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments);

struct ChildWithOutput {
  pid_t pid = -1;
  int output_fd = -1;  // read end of the child's standard output; close-on-exec
};

// Starts program with the argument vector (no shell); standard output is a new pipe,
// standard input and standard error are /dev/null. Environment, folder and session are
// inherited.
Ergebnis<ChildWithOutput> spawn_with_output_pipe(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments);

// Another process, watched through a pidfd. Not copyable; closes the pidfd on destruction.
class ProcessHandle {
 public:
  // Nothing when the process does not exist or cannot be watched.
  static std::optional<ProcessHandle> open(pid_t pid);

  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  pid_t pid() const { return pid_; }

  // True once the process has ended; waits at most `limit` (nothing: without limit).
  bool wait_for_exit(std::optional<std::chrono::milliseconds> limit) const;

  // Sends the signal through the pidfd, so a recycled id is never hit.
  bool send_signal(int signal_number) const;

  // True while the process is stopped (a stop signal such as Ctrl+Z, or a debugger) and so
  // cannot run; false once it runs again or has ended.
  bool is_stopped() const;

  // The wait status of an ended process that its parent has not reaped yet; nothing when
  // it still runs or is already gone.
  std::optional<int> unreaped_wait_status() const;

 private:
  ProcessHandle(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace quorvalen
