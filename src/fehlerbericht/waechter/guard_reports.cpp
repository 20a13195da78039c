#include "fehlerbericht/waechter/guard_reports.h"

#include "fehlerbericht/fault_report_json.h"
#include "store/store_folders.h"

namespace quorvalen {

Fehlerbericht build_guard_report(const WaechterZustand& state, std::string_view kind, std::optional<Haenger> hang,
                                 std::optional<Fehlerstelle> fault) {
  Fehlerbericht report = new_fault_report_header(kind);
  report.system = state.system;
  report.hardware = state.hardware;
  report.telemetry_last = state.telemetry_last;
  report.measured = state.measured;
  report.hergang = state.hergang;
  report.hang = std::move(hang);
  if (fault && fault->message) {
    report.chain = fault->message;
  } else if (!state.hergang.empty()) {
    report.chain = state.hergang.back().text;
  }
  report.fault = std::move(fault);
  return report;
}

void file_guard_report(Fehlerbericht report, const std::filesystem::path& folder, const ReportSender& sender) {
  std::string report_id = report.report_id;
  std::string bytes = serialize_fault_report(report);
  // Sent from memory also when the folder cannot be written, as the measuring process does.
  (void)write_report_file(folder, report_id, bytes);
  send_report_file(folder, report_id, bytes, sender);
}

void clean_up_after_exit(WatchedProcess* process, std::optional<std::chrono::milliseconds> wait) {
  if (process == nullptr) return;
  if (!process->wait_for_end(wait)) return;
  // No shader-compiler copy exists on Linux, so only the empty store folders are left to remove.
  (void)remove_empty_store_dirs();
}

}  // namespace quorvalen
