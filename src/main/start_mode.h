// The decision a start is made of: guard hand-over, window or console, and the mode line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plattform/std_handles.h"

namespace quorvalen {

struct GuardStart {
  std::uint32_t watched_pid = 0;
  std::string reports_folder;
};

// "--waechter <pid> <folder>" as the first three arguments, the pid an unsigned 32-bit
// decimal number with at most one leading "+"; anything else is no guard start.
std::optional<GuardStart> guard_handover(const std::vector<std::string>& arguments);

enum class StartMode { Window, Console };

struct HandleKinds {
  StdHandleKind input = StdHandleKind::None;
  StdHandleKind output = StdHandleKind::None;
  StdHandleKind error = StdHandleKind::None;
};

// A window start: no arguments, neither output handle redirected, and a desktop to show the
// window on.
StartMode decide_start_mode(bool has_arguments, const HandleKinds& kinds, bool desktop);

// DISPLAY or WAYLAND_DISPLAY names a display. Without either (an SSH login, a server) there is
// no desktop, and no window to fail to open.
bool desktop_named();

// Standard output or standard error is a file, a pipe or a device.
bool output_redirected(const HandleKinds& kinds);

// "Modus {}: Argumente {}, Ausgabe {}, Fehlerausgabe {}, Konsole des Aufrufers {}, vom
// Anhaengen ersetzt {}\n"
std::string mode_line(StartMode mode, bool has_arguments, const HandleKinds& kinds, bool caller_terminal);

// The exit code of the mode display: 20 for a window start, 21 for a console start.
int mode_display_exit_code(StartMode mode);

}  // namespace quorvalen
