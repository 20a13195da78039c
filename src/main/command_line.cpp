/*
 * Turns the arguments into an exit code. Options that do not parse print the error and the help
 * text and give 2, and the help and license flags print their text and give 0. Otherwise the
 * Status of run_console decides between 0 and 1.
 */
#include "main/command_line.h"

#include "messlauf/run_interruption.h"
#include "report/cli_options.h"
#include "report/console.h"
#include "report/console_output.h"
#include "report/help_text.h"

namespace quorvalen {

int run_command_line(const std::vector<std::string>& arguments) {
  auto options = parse_cli_options(arguments);
  if (!options) {
    print_error_text(options.fehler() + "\n\n");
    print_text(help_text());
    return 2;
  }
  if (options->help) {
    print_text(help_text());
    return 0;
  }
  if (options->licenses) {
    print_text(license_notices());
    return 0;
  }
  Status outcome = run_console(*options);
  if (!outcome) print_error_text("\nFehler: " + outcome.fehler() + "\n");
  // A nonzero interruption code wins even over a run that succeeded.
  if (int code = interrupted_exit_code(); code != 0) return code;
  return outcome ? 0 : 1;
}

}  // namespace quorvalen
