/*
 * Turns SIGHUP, SIGINT and SIGTERM into a recorded first signal, a set stop flag and a byte
 * written to a non-blocking pipe. One InterruptCatcher sets up the pipe and the shared globals
 * before installing on_interrupt, and its destructor restores the saved handlers before closing
 * the pipe. wait polls the pipe's read end, so it returns when a signal arrives or when another
 * thread calls wake.
 */
#include "plattform/interrupt_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plattform/fatal.h"

namespace quorvalen {
namespace {

constexpr int SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};

// What the handler touches: written before the handlers go in, read inside them.
std::atomic<int> first_signal{0};
std::atomic<bool>* stop_flag = nullptr;
int wake_write = -1;
struct sigaction previous[std::size(SIGNALS)];

// The compare-exchange keeps only the first signal, so later signals neither replace it nor set
// the flag again. errno is restored because write may change it under the interrupted code.
void on_interrupt(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  if (first_signal.compare_exchange_strong(none, signal_number)) stop_flag->store(true);
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t ignored = ::write(wake_write, &byte, 1);
  errno = saved_errno;
}

}  // namespace

// For example, SIGINT, number 2, gives 130.
int interrupt_exit_code(int signal_number) { return 128 + signal_number; }

bool is_interrupt_exit_code(std::uint32_t code) {
  return std::any_of(std::begin(SIGNALS), std::end(SIGNALS),
                     [code](int n) { return code == static_cast<std::uint32_t>(interrupt_exit_code(n)); });
}

const char* interrupt_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "Signal";
  }
}

InterruptCatcher::InterruptCatcher(std::atomic<bool>& stop) {
  int ends[2];
  // Non-blocking ends keep the handler's write from blocking on a full pipe and let wait drain the
  // pipe without waiting.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) fatal_error("Abbruchsignale: keine Weckleitung");
  wake_read_ = ends[0];
  wake_write = ends[1];
  first_signal.store(0);
  stop_flag = &stop;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // Restarted calls: the run's threads should not see a signal they never asked about.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
    // The saved handlers are what the destructor puts back.
    sigaction(SIGNALS[i], nullptr, &previous[i]);
    // Ignored from the start (nohup, a background job): the caller wants it to pass unseen.
    if (previous[i].sa_handler != SIG_IGN) sigaction(SIGNALS[i], &action, nullptr);
  }
}

InterruptCatcher::~InterruptCatcher() {
  for (std::size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &previous[i], nullptr);
  ::close(wake_read_);
  ::close(wake_write);
  wake_write = -1;
}

int InterruptCatcher::caught() const { return first_signal.load(); }

int InterruptCatcher::wait(std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  while (caught() == 0) {
    int timeout_ms = -1;
    if (limit) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      // The limit is clamped so that a very long one still fits poll's int timeout.
      timeout_ms = static_cast<int>(std::min<long long>(left, 1'000'000'000));
    }
    pollfd entry{wake_read_, POLLIN, 0};
    int ready = ::poll(&entry, 1, timeout_ms);
    // EINTR, as when the signal itself interrupts poll, loops back to check caught.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      char bytes[64];
      while (::read(wake_read_, bytes, sizeof bytes) > 0) {
      }
      // A wake-up from wake() alone ends the wait with 0.
      if (caught() == 0) break;  // woken without a signal
    }
  }
  return caught();
}

void InterruptCatcher::wake() {
  const char byte = 0;
  [[maybe_unused]] ssize_t ignored = ::write(wake_write, &byte, 1);
}

}  // namespace quorvalen
