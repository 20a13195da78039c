// The signals that interrupt a run: SIGINT (Ctrl+C), SIGTERM (a polite end from outside) and
// SIGHUP (the terminal went away). While a catcher is installed they end nothing at once: the
// first one sets a stop flag and is kept, so the run can end itself and leave nothing behind.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvalen {

// 128 + the signal number, the code a shell reports for a process its signal ended.
int interrupt_exit_code(int signal_number);

// Whether an exit code is one of an interrupted run (129, 130 or 143).
bool is_interrupt_exit_code(std::uint32_t code);

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* interrupt_signal_name(int signal_number);

// Catches the three signals for the lifetime of one object (one at a time per process) and
// puts the previous handlers back when destroyed. A signal ignored when the object is made
// (nohup, a background job) stays ignored.
class InterruptCatcher {
 public:
  // `stop` is set by the first signal, from inside the handler.
  explicit InterruptCatcher(std::atomic<bool>& stop);
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // The first signal caught, 0 while none came.
  int caught() const;

  // Waits until a signal is caught or wake() is called (nothing: without limit); the caught
  // signal or 0.
  int wait(std::optional<std::chrono::milliseconds> limit);

  // Ends a wait of another thread.
  void wake();

 private:
  int wake_read_ = -1;
};

}  // namespace quorvalen
