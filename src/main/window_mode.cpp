#include "main/window_mode.h"

#include "main/command_line.h"
#include "plattform/std_handles.h"
#include "report/console_output.h"

namespace quorvalen {

int run_window_mode() {
  attach_terminal_to_std_handles();
  print_text("Das Fenster laesst sich nicht oeffnen (dieser Bau hat keine Fensteroberflaeche) - der Lauf geht in "
             "der Konsole.\n");
  return run_command_line({});
}

}  // namespace quorvalen
