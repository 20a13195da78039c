#include "ui/fenster/verbindungsabbruch.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "messlauf/run_interruption.h"

namespace quorvalen::ui {
namespace {

// A catcher of the hang-up ends the run at its next check point, or at once after its grace;
// should the process still be there after twice that, the loss ends it itself.
constexpr std::chrono::milliseconds HANG_UP_WAIT = 2 * INTERRUPT_GRACE;

std::atomic<bool> display_lost{false};

bool hang_up_caught() {
  struct sigaction current {};
  if (sigaction(SIGHUP, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0) return true;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

void sleep_for(std::chrono::milliseconds span) {
  timespec left{static_cast<time_t>(span.count() / 1000), static_cast<long>(span.count() % 1000) * 1'000'000};
  while (::nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

// Returning into Xlib would end the process with exit(), whose clean-up runs under threads
// still at work (the scene presenter among them): no thread that gets here leaves. Xlib holds
// the connection for this thread meanwhile, so the others stop at their next call on it.
[[noreturn]] void end_as_hang_up() {
  if (!display_lost.exchange(true)) {
    if (hang_up_caught()) {
      ::kill(::getpid(), SIGHUP);
      sleep_for(HANG_UP_WAIT);
    }
    // Uncaught, a hang-up would end the window at once and leave its drive test folders; a
    // caught one has not ended the process in time. Either way the interrupt's own way out.
    leave_after_interrupt(SIGHUP);
  }
  for (;;) ::pause();
}

int on_io_error(Display*) { end_as_hang_up(); }

void on_io_error_exit(Display*, void*) { end_as_hang_up(); }

}  // namespace

void install_display_loss_handler() { XSetIOErrorHandler(on_io_error); }

void watch_display_connection(void* display) {
  XSetIOErrorExitHandler(static_cast<Display*>(display), on_io_error_exit, nullptr);
}

}  // namespace quorvalen::ui
