// A run's answer to SIGINT, SIGTERM and SIGHUP, in the console and in the window alike. The
// signal sets STOP_REQUESTED, as the window's Stop does: the parts stop at their next check point and the run ends by
// its stop path (nothing saved or sent). Where that point is far away (a kernel in the middle of its repetitions, the
// start prompt, sending), a watcher ends the run itself after a short grace: it removes the drive test folders, ends
// the keep-awake child, tells the guard the run ended, tidies the empty folders and ends the process. Either way the
// process exits with 128 + the signal number after one line that says what was kept (the front end says it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "plattform/interrupt_signals.h"

namespace quorvalen {

// What an interrupted run leaves: nothing, the run waiting in the store, the run on the
// server, or a run the send outcome already dealt with (refused, or let go without values).
enum class RunKept { Nothing, Saved, Sent, Filed };

// How long the run may take to reach its next check point before the watcher ends it.
inline constexpr std::chrono::milliseconds INTERRUPT_GRACE{2000};

class RunInterruption {
 public:
  using Say = std::function<void(const std::string& text)>;
  explicit RunInterruption(Say say_closing_line);
  // Ends the watcher; a signal that came after the last check ends the run as at a check.
  ~RunInterruption();
  RunInterruption(const RunInterruption&) = delete;
  RunInterruption& operator=(const RunInterruption&) = delete;

  // A check point: nothing while no signal came; else, the first time, the signal: the run
  // ends itself from here and calls finish. Never returns once the watcher ends the process.
  std::optional<int> take_over();

  // What the closing line reports from now on: the run lies in this file; the server has it.
  void note_saved(const std::filesystem::path& run_file);
  void note_sent();

  // Says the closing line and records the exit code of the process.
  void finish(int signal_number);

 private:
  enum class State { Watching, Signalled, RunOwns, WatcherOwns, Closing };

  void watch();
  [[noreturn]] void end_at_once(int signal_number);
  // A saved run that no longer lies in its file was dealt with by the send outcome.
  RunKept kept_now();

  Say say_closing_line_;
  std::mutex lock_;
  RunKept kept_ = RunKept::Nothing;
  std::filesystem::path run_file_;
  std::condition_variable changed_;
  State state_ = State::Watching;
  InterruptCatcher catcher_;
  std::thread watcher_;
};

// The closing line: "\nLauf abgebrochen (SIGINT): " and what was kept.
std::string interrupted_run_text(int signal_number, RunKept kept);

// 128 + the signal of an interrupted run, 0 when no run was interrupted.
int interrupted_exit_code();

// The way out of a process whose run cannot wait for its next check point, from any thread
// while the others may hold any lock: removes the drive test folders, ends the keep-awake
// child, tells the guard the run ended, removes the empty folders and exits with 128 + the
// signal.
[[noreturn]] void leave_after_interrupt(int signal_number);

}  // namespace quorvalen
