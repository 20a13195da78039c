// How a process ended, as the one exit code that reports and the window name: the code of a
// normal exit, or a code for the signal that ended it.
#pragma once

#include <cstdint>

namespace quorvalen {

// The Windows-style status a report names for a signal.
std::uint32_t exception_code_for_signal(int signal_number);

// An exit code from a wait status: the code of a normal exit, 128 + the signal for an
// interrupt (SIGINT, SIGTERM, SIGHUP), or the crash code of any other signal.
std::uint32_t exit_code_from_wait_status(int status);

}  // namespace quorvalen
