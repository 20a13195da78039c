#include "main/window_mode.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fehlerbericht/reports_folder.h"
#include "main/command_line.h"
#include "messlauf/run_steps.h"
#include "plattform/std_handles.h"
#include "report/console_output.h"
#include "ui/fenster/fenster_modus.h"

namespace quorvalen {

int run_window_mode() {
  Ergebnis<int> window = ui::run_window_mode();
  if (window.ok()) {
    // The window's closing action ends every thread at once. exit() would first run the
    // static destructors while the run thread and its helpers still use what they destroy.
    // The run thread may be anywhere, so what its run left empty goes here.
    remove_what_the_run_left_empty();
    std::fflush(nullptr);
    std::_Exit(*window);
  }
  attach_terminal_to_std_handles();
  const std::string line =
      "Das Fenster laesst sich nicht oeffnen (" + window.fehler() + ") - der Lauf geht in der Konsole.";
  print_text(line + "\n");
  file_window_report(line);
  return run_command_line({});
}

}  // namespace quorvalen
