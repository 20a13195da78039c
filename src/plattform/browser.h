// Showing a page in the user's browser through xdg-open.
#pragma once

#include <string>

namespace quorvalen {

// Starts "xdg-open <address>" (PATH lookup, argument vector, no shell) and waits for it.
// True when it exited with status 0; false without a graphical session (no DISPLAY or
// WAYLAND_DISPLAY), where the page address is printed instead.
bool launch_browser(const std::string& address);

}  // namespace quorvalen
