// The three standard handles (fds 0-2): what they are connected to, and keeping them open.
#pragma once

#include <atomic>
#include <string_view>

namespace quorvalen {

// Display order and words matter: the mode line prints them.
enum class StdHandleKind { None, Console, File, Pipe, Device };

// "keiner", "Konsole", "Datei", "Leitung", "Geraet".
std::string_view std_handle_kind_word(StdHandleKind kind);

// From fstat: closed -> None, a terminal -> Console, another character device -> Device,
// FIFO or socket -> Pipe, anything else -> File.
StdHandleKind std_handle_kind(int fd);

// Whether the caller's terminal can be opened (/dev/tty).
bool caller_terminal_available();

// Keeps an open standard handle; a closed one is opened on the terminal, else on /dev/null,
// so later opens never land on fds 0-2.
void reopen_console_handle(int fd);

// A window start: all three standard handles point at /dev/null.
void point_std_handles_at_null();

// The console fallback of a window start: the three standard handles go back to the
// terminal when there is one.
void attach_terminal_to_std_handles();

// Set once at start: standard output or standard error is a file, a pipe or a device.
extern std::atomic<bool> OUTPUT_REDIRECTED;

}  // namespace quorvalen
