// Window mode: the fonts, the event loop on the main thread, the run thread "messen" and the
// window until its closing action.
#pragma once

#include "plattform/ergebnis.h"

namespace quorvalen::ui {

// The exit code the window's closing action chose. An error when the window cannot even be
// set up (no font, no event loop, no run thread): its text is the reason for the console
// fallback, and nothing of the run has started.
Ergebnis<int> run_window_mode();

// The fatal-error hook of window mode: a message box, then the hook it replaced.
void install_panic_box();

}  // namespace quorvalen::ui
