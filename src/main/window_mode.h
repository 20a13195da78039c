// A window start: the window front end, or, when the window cannot be set up, the console
// flow without options with one line that says why.
#pragma once

namespace quorvalen {

// Returns only for the console fallback (its exit code); the window ends the process itself.
int run_window_mode();

}  // namespace quorvalen
