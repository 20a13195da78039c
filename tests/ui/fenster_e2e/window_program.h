// The built program started as a user starts it from a desktop: no arguments, standard
// output and error not redirected (closed), in a session of its own; optionally with a
// pseudo-terminal as its controlling terminal, whose output the test reads.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen::test_support {

struct ProgramStart {
  std::map<std::string, std::string> env;  // added to or replacing this process's environment
  std::vector<std::string> unset;          // removed from it
  bool terminal = false;                   // a pseudo-terminal on standard input
};

class WindowProgram {
 public:
  explicit WindowProgram(const ProgramStart& start);
  ~WindowProgram();  // a program still running is killed
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code (128 + the signal for a killed program); none when it still runs at the limit.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  // What the program wrote to its terminal so far, read for at most `limit` until `piece` shows.
  std::string terminal_output_until(const std::string& piece, std::chrono::milliseconds limit);
  void send_signal(int signal_number) const;

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
  int terminal_side_ = -1;
  std::optional<int> exit_code_;
  std::string terminal_text_;
};

// Processes left from the program: those in its session, and its crash guard.
std::vector<pid_t> processes_left_by(pid_t program);

}  // namespace quorvalen::test_support
