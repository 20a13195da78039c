// Fault reports of the measuring process and the reports folder they wait in: building a
// report from a run, filing it (written, then sent at once), re-sending waiting reports at
// the next start, and disposing of reports the server refuses for good.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fehlerbericht/fehlerbericht.h"
#include "plattform/ergebnis.h"
#include "upload/fault_report_send.h"

namespace quorvalen {

// Posts one report's bytes; the server in production, a fake in tests.
using ReportSender = std::function<ReportVerdict(const std::string& body)>;
ReportVerdict send_to_report_server(const std::string& body);

inline constexpr std::size_t RESEND_REPORTS_PER_START = 5;

// "reports" in the store folder (the local store, or runs beside the executable).
std::filesystem::path reports_folder();

// A fresh id, the creation minute, the versions; everything else empty.
Fehlerbericht new_fault_report_header(std::string_view kind);

// The header plus the run's system, hardware, values, last sensor readings and the event
// trail (then backend notes and diagnostics lines with t_s -1).
Fehlerbericht new_fault_report(std::string_view kind, const Run& run);

struct FiledReport {
  std::string report_id;
  bool sent = false;  // the server took it
};

// Writes the report into the reports folder and sends it, also when writing failed.
FiledReport file_fault_report(Fehlerbericht report, const ReportSender& sender = send_to_report_server);
FiledReport file_partial_report(const Run& run, const ReportSender& sender = send_to_report_server);
FiledReport file_rejected_report(const Run& run, const std::string& error_code, const std::string& reason,
                                 const ReportSender& sender = send_to_report_server);
FiledReport file_helper_report(const Run& run, const std::string& failure,
                               const ReportSender& sender = send_to_report_server);
// At most one per process: from a fresh run record, or from the run being measured.
void file_window_report(const std::string& error_text, const ReportSender& sender = send_to_report_server);
void file_window_report(const Run& run, const std::string& error_text,
                        const ReportSender& sender = send_to_report_server);

// "<folder>/<id>.json" through "<id>.json.part"; the folder is created when missing. Refused,
// with nothing written, when the folder or the store folder around it is a link, someone
// else's, or writable by others.
Ergebnis<std::filesystem::path> write_report_file(const std::filesystem::path& folder, const std::string& report_id,
                                                  const std::string& bytes);
// Sends; on success deletes the file, on a final refusal moves it out. True when sent.
bool send_report_file(const std::filesystem::path& folder, const std::string& report_id, const std::string& bytes,
                      const ReportSender& sender = send_to_report_server);
// Local store: deleted; runs folder: moved into "rejected".
void move_report_to_rejected(const std::filesystem::path& folder, const std::string& report_id);

// The waiting reports: plain files named "<report id>.json", in byte order of their names;
// none when the folder is refused as write_report_file refuses it.
std::vector<std::filesystem::path> list_report_files(const std::filesystem::path& folder);

// Sends up to five waiting reports (read without following links), stopping at the first
// that must wait. One "Error report sent: {id}" line per report the server took.
std::vector<std::string> resend_pending_reports(const ReportSender& sender = send_to_report_server);
std::vector<std::string> resend_pending_reports(const std::filesystem::path& folder, const ReportSender& sender);

}  // namespace quorvalen
