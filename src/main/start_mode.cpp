/*
 * Holds the decisions behind a start: recognising the guard arguments, choosing window or console
 * from the arguments, handle kinds and display variables, and building the mode line and its exit
 * code. Only desktop_named reads the environment; the other functions work on the values passed
 * in.
 */
#include "main/start_mode.h"

#include <cstdlib>

#include "util/decimal.h"

namespace quorvalen {
namespace {

bool is_redirected(StdHandleKind kind) {
  // Only File, Pipe and Device count as redirected; None and Console do not.
  return kind == StdHandleKind::File || kind == StdHandleKind::Pipe || kind == StdHandleKind::Device;
}

const char* yes_no(bool value) { return value ? "ja" : "nein"; }

}  // namespace

std::optional<GuardStart> guard_handover(const std::vector<std::string>& arguments) {
  // Arguments after the folder are ignored, and a pid that does not parse makes the start an
  // ordinary one rather than an error.
  if (arguments.size() < 3 || arguments[0] != "--waechter") return std::nullopt;
  auto pid = parse_u32_decimal(arguments[1]);
  if (!pid) return std::nullopt;
  return GuardStart{*pid, arguments[2]};
}

StartMode decide_start_mode(bool has_arguments, const HandleKinds& kinds, bool desktop) {
  // The input kind plays no part: output sent to a pipe makes the start a console one even with a
  // desktop and no arguments.
  auto quiet = [](StdHandleKind kind) { return kind == StdHandleKind::None || kind == StdHandleKind::Console; };
  return desktop && !has_arguments && quiet(kinds.output) && quiet(kinds.error) ? StartMode::Window
                                                                                : StartMode::Console;
}

bool desktop_named() {
  // An empty value names no display either.
  auto named = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // Either variable is enough; both unset or empty means no desktop.
  return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

bool output_redirected(const HandleKinds& kinds) { return is_redirected(kinds.output) || is_redirected(kinds.error); }

std::string mode_line(StartMode mode, bool has_arguments, const HandleKinds& kinds, bool caller_terminal) {
  // Attaching never swaps handles on Linux: the last answer is always "nein".
  return std::string("Modus ") + (mode == StartMode::Window ? "Fenster" : "Konsole") + ": Argumente " +
         yes_no(has_arguments) + ", Ausgabe " + std::string(std_handle_kind_word(kinds.output)) + ", Fehlerausgabe " +
         std::string(std_handle_kind_word(kinds.error)) + ", Konsole des Aufrufers " + yes_no(caller_terminal) +
         ", vom Anhaengen ersetzt nein\n";
}

int mode_display_exit_code(StartMode mode) { return mode == StartMode::Window ? 20 : 21; }

}  // namespace quorvalen
