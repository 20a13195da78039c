/*
 * Decides what one process start does. A guard hand-over runs the guard and ends. Otherwise the
 * standard handles are classified, and the start mode is chosen from those kinds, the arguments
 * and the display variables. The handles are then pointed at null for a window start or at the
 * console otherwise. After that, the mode line is printed, the window front end runs, the adapter
 * list is written, or the command line runs.
 */
#include "main/entry.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "bench/gpu/adapter_list.h"
#include "fehlerbericht/waechter/run_guard.h"
#include "main/command_line.h"
#include "main/start_mode.h"
#include "main/window_mode.h"
#include "report/console_output.h"

namespace quorvalen {

int run_program(const std::vector<std::string>& arguments) {
  if (auto guard = guard_handover(arguments)) {
    run_guard(guard->watched_pid, guard->reports_folder);
    return 0;
  }

  // Classified before anything else opens a file, so fds 0-2 are still the caller's.
  const HandleKinds kinds{std_handle_kind(STDIN_FILENO), std_handle_kind(STDOUT_FILENO),
                          std_handle_kind(STDERR_FILENO)};
  const bool caller_terminal = caller_terminal_available();
  const bool has_arguments = !arguments.empty();
  const StartMode mode = decide_start_mode(has_arguments, kinds, desktop_named());

  if (mode == StartMode::Window) {
    point_std_handles_at_null();
  } else {
    reopen_console_handle(STDOUT_FILENO);
    reopen_console_handle(STDERR_FILENO);
    reopen_console_handle(STDIN_FILENO);
  }
  // The kinds were captured before the handles were reopened, so the flag reflects how the caller
  // set up output and error.
  OUTPUT_REDIRECTED.store(output_redirected(kinds));

  if (std::getenv("QUORVALEN_MODUS_ZEIGEN") != nullptr) {
    print_text(mode_line(mode, has_arguments, kinds, caller_terminal));
    return mode_display_exit_code(mode);
  }
  // The mode display, requested through the environment variable above, takes precedence over
  // every front end.
  if (mode == StartMode::Window) return run_window_mode();
  // A console start may have no arguments at all (output redirected).
  if (has_arguments && arguments[0] == "--karten-liste") {
    run_adapter_list(std::cout);
    std::cout.flush();
    return 0;
  }
  return run_command_line(arguments);
}

}  // namespace quorvalen
