// The X server went away under the window (a logout, a crash of the server). Xlib reports it
// as an I/O error on whichever thread talks to the server next: the event loop, the scene
// presenter, a thread that lets the child window go. Losing the display is no fault of the
// program: the run ends as a hang-up ends it, with no fault report.
#pragma once

namespace quorvalen::ui {

// Installs the process's handler for a broken X connection. Once installed, no thread that
// meets a broken connection returns into Xlib.
void install_display_loss_handler();

// The same for one connection (the window library's), should another handler take over the
// process-wide one: Xlib calls the connection's exit handler after it.
void watch_display_connection(void* display);

}  // namespace quorvalen::ui
