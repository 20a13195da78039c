// The console flow behind the options: exactly one branch runs and returns its one error.
#pragma once

#include "plattform/ergebnis.h"
#include "report/cli_options.h"

namespace quorvalen {

// Branches in order of precedence: --delete, --retry, --pci, --telemetrie, --report, else
// the measuring run (--info: detection only). Empty store folders and the empty private
// temporary folder are removed afterwards.
Status run_console(const CliOptions& options);

}  // namespace quorvalen
