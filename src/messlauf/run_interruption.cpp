/*
 * Decides who ends a signalled run: the run thread at its check points through take_over, or a
 * watcher thread once INTERRUPT_GRACE runs out. A mutex-guarded state goes from Watching to
 * Signalled when the watcher sees a signal. From there it goes to RunOwns if take_over claims it
 * in time, or to WatcherOwns if the grace expires, so the closing line is said from one side only.
 * The destructor sets Closing to stop both sides. note_saved and note_sent decide what that line
 * reports. The exit code goes into a process-wide atomic.
 */
#include "messlauf/run_interruption.h"

#include <unistd.h>

#include <atomic>

#include "bench/stop_flag.h"
#include "bench/storage/test_folders.h"
#include "fehlerbericht/guard_pipe.h"
#include "messlauf/run_steps.h"
#include "plattform/priority.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

// Stays 0 unless finish ran; interrupted_exit_code reads it from any thread.
std::atomic<int> INTERRUPTED_EXIT_CODE{0};

}  // namespace

std::string interrupted_run_text(int signal_number, RunKept kept) {
  std::string text = "\nLauf abgebrochen (" + std::string(interrupt_signal_name(signal_number)) + "): ";
  switch (kept) {
    case RunKept::Nothing: return text + "nichts gespeichert, nichts gesendet.\n";
    case RunKept::Saved: return text + "der Lauf ist gespeichert, gesendet wurde er nicht.\n";
    case RunKept::Sent: return text + "der Lauf war schon gesendet.\n";
    case RunKept::Filed: return text + "gesendet wurde der Lauf nicht; was aus ihm wurde, steht oben.\n";
  }
  return text + "\n";
}

int interrupted_exit_code() { return INTERRUPTED_EXIT_CODE.load(); }

RunInterruption::RunInterruption(Say say_closing_line)
    : say_closing_line_(std::move(say_closing_line)), catcher_(STOP_REQUESTED) {
  watcher_ = start_thread("abbruch", [this] { watch(); });
}

RunInterruption::~RunInterruption() {
  // A signal caught after the run's last check point is finished here, before the watcher is told
  // to close.
  if (auto signal_number = take_over()) finish(*signal_number);
  {
    std::lock_guard guard(lock_);
    state_ = State::Closing;
  }
  changed_.notify_all();
  // Closing is set before the wake, so a watcher returning from its wait finds the state no longer
  // Watching and leaves without ending the process.
  catcher_.wake();
  watcher_.join();
}

std::optional<int> RunInterruption::take_over() {
  std::unique_lock guard(lock_);
  const int signal_number = catcher_.caught();
  // A signal the run already claimed, or one arriving while closing, gives nothing, so finish runs
  // at most once per signal.
  if (signal_number == 0 || state_ == State::RunOwns || state_ == State::Closing) return std::nullopt;
  // When the watcher already owns the end, this thread drops the lock and pauses until the
  // watcher's _exit ends the process.
  if (state_ == State::WatcherOwns) {
    guard.unlock();
    while (true) ::pause();  // the watcher is ending the process
  }
  state_ = State::RunOwns;
  changed_.notify_all();
  return signal_number;
}

void RunInterruption::note_saved(const std::filesystem::path& run_file) {
  std::lock_guard guard(lock_);
  kept_ = RunKept::Saved;
  run_file_ = run_file;
}

void RunInterruption::note_sent() {
  std::lock_guard guard(lock_);
  kept_ = RunKept::Sent;
}

RunKept RunInterruption::kept_now() {
  std::lock_guard guard(lock_);
  std::error_code unreadable;
  // A saved run whose file is gone was dealt with by the send outcome (refused, or let go without
  // values) and is reported as Filed.
  if (kept_ == RunKept::Saved && !std::filesystem::exists(run_file_, unreadable)) return RunKept::Filed;
  return kept_;
}

void RunInterruption::finish(int signal_number) {
  say_closing_line_(interrupted_run_text(signal_number, kept_now()));
  INTERRUPTED_EXIT_CODE.store(interrupt_exit_code(signal_number));
}

void RunInterruption::watch() {
  const int signal_number = catcher_.wait(std::nullopt);
  std::unique_lock guard(lock_);
  // A zero result, or a state other than Watching (run already claimed, or closing), leaves the
  // watcher with nothing to do.
  if (signal_number == 0 || state_ != State::Watching) return;
  state_ = State::Signalled;
  // wait_for is true when take_over or the destructor changed the state within the 2000 ms grace;
  // only a timeout leads to ending the process from this thread.
  if (changed_.wait_for(guard, INTERRUPT_GRACE, [this] { return state_ != State::Signalled; })) return;
  state_ = State::WatcherOwns;
  guard.unlock();
  end_at_once(signal_number);
}

void RunInterruption::end_at_once(int signal_number) {
  say_closing_line_(interrupted_run_text(signal_number, kept_now()));
  leave_after_interrupt(signal_number);
}

void leave_after_interrupt(int signal_number) {
  remove_test_folders_now();
  end_keep_awake_now();
  end_guard_pipe();
  remove_what_the_run_left_empty();
  // The other threads may hold any lock: nothing of the normal way out may run.
  ::_exit(interrupt_exit_code(signal_number));
}

}  // namespace quorvalen
