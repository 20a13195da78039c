/*
 * Steps shared by both run flows: checking the store before measuring, feeding the guard after
 * each part, removing emptied folders, and reading from a send outcome whether the queue waits and
 * which fault report is filed.
 */
#include "messlauf/run_steps.h"

#include "diagnostics/run_flags.h"
#include "fehlerbericht/guard_pipe.h"
#include "plattform/folders.h"
#include "store/store_folders.h"

namespace quorvalen {

std::optional<StoreProblem> check_run_store() {
  if (!uses_local_store()) {
    // In runs mode a program inside the temporary folder is refused before the write probe is
    // tried.
    if (auto temp = exe_in_temp_folder()) return StoreInTempFolder{*temp};
  }
  auto probe = probe_store_writable();
  // uses_local_store is read again after the failed probe, so StoreNotWritable records the setting
  // as it stands then.
  if (!probe) return StoreNotWritable{uses_local_store(), probe.fehler()};
  return std::nullopt;
}

void tell_guard_after_part(const Run& run, const std::optional<TelemetryHandle>& telemetry) {
  send_result_values(run.results);
  if (telemetry && telemetry->store) send_telemetry_snapshot(*telemetry->store);
}

void remove_what_the_run_left_empty() {
  (void)remove_empty_store_dirs();
  remove_own_temp_folder_if_empty();
}

bool queued_runs_must_wait(const SendOutcome& outcome) {
  const auto* failed = std::get_if<SendFailed>(&outcome.kind);
  return failed != nullptr && failed->not_ready;
}

std::optional<FiledReport> file_report_after_send(const Run& run, const SendOutcome& outcome) {
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind)) {
    return file_rejected_report(run, refused->error, refused->reason);
  }
  // A refusal takes precedence: a refused run with the partial flag gets only the rejected report.
  if (has_partial_flag(run.flags)) return file_partial_report(run);
  return std::nullopt;
}

}  // namespace quorvalen
