#include "plattform/exit_code.h"

#include <signal.h>
#include <sys/wait.h>

#include "plattform/interrupt_signals.h"

namespace quorvalen {

std::uint32_t exception_code_for_signal(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 0x40000015u;
    default: return 0xC0000000u + static_cast<std::uint32_t>(signal_number);
  }
}

std::uint32_t exit_code_from_wait_status(int status) {
  if (WIFSIGNALED(status)) {
    // An interrupt is the user's or the system's wish, not a crash: the code the shell shows.
    const int code = interrupt_exit_code(WTERMSIG(status));
    if (is_interrupt_exit_code(static_cast<std::uint32_t>(code))) return static_cast<std::uint32_t>(code);
    return exception_code_for_signal(WTERMSIG(status));
  }
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

}  // namespace quorvalen
