/*
 * Loads the normalizer, runs the one branch the options pick, then removes what the run left
 * empty.
 */
#include "report/console.h"

#include "messlauf/run_steps.h"
#include "normalize/normalizer.h"
#include "report/measuring_run.h"
#include "report/multi_run_report.h"
#include "report/pci_report.h"
#include "report/sensor_check.h"
#include "report/side_commands.h"

namespace quorvalen {
namespace {

// The first set option in this order wins; -h, --info and --licenses are not tested here and reach
// the measuring branch.
Status run_branch(const CliOptions& options, const Normalizer& normalizer) {
  if (options.delete_target) return run_delete_command(*options.delete_target);
  if (options.retry) return run_retry_command();
  if (options.pci) return run_pci_report();
  if (options.telemetrie) return run_sensor_check();
  if (options.report) return run_report_command();
  return run_measuring_branch(options, normalizer);
}

}  // namespace

Status run_console(const CliOptions& options) {
  // A failing normalizer load returns here, before any branch and before the tidying step, even
  // for --delete.
  QV_WERT(Normalizer normalizer, load_normalizer());
  Status outcome = run_branch(options, normalizer);
  // Tidying up; the branch's outcome is what counts.
  remove_what_the_run_left_empty();
  return outcome;
}

}  // namespace quorvalen
