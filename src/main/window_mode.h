// The window front end as this build has it: no window subsystem yet, so a window start
// always takes the console fallback.
#pragma once

namespace quorvalen {

// Puts the standard handles back on the terminal, says why there is no window and runs the
// console flow without options; returns its exit code.
int run_window_mode();

}  // namespace quorvalen
