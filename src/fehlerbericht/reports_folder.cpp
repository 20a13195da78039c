/*
 * Builds fault reports from a run and files them. Each report is serialized, written as
 * "<id>.json" into the reports folder under the store folder, and sent from memory through a
 * ReportSender. The sender's verdict decides the file's fate: Sent deletes it, Refused moves it
 * into "rejected" (or deletes it in the local store), and Later leaves it waiting.
 * resend_pending_reports later walks the waiting files in name order, tries at most
 * RESEND_REPORTS_PER_START of them, and stops at the first Later. Every report carries a snapshot
 * of the event trail, and a shared atomic flag limits window reports to one per process.
 */
#include "fehlerbericht/reports_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "bench/gpu/discovery.h"
#include "fehlerbericht/fault_report_json.h"
#include "fehlerbericht/hergang.h"
#include "plattform/utc_clock.h"
#include "run_record/run_json.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "util/ids.h"
#include "util/report_text.h"
#include "util/time_text.h"

namespace quorvalen {
namespace {

// Set by exchange in the Run overload of file_window_report, so of several callers, even racing
// ones, exactly one files. The string overload only reads it, to skip building a throwaway run
// record.
std::atomic<bool> WINDOW_REPORT_FILED{false};

std::string sent_line(const std::string& report_id) { return "Error report sent: " + report_id; }

std::string minute_now_text() {
  // A negative clock reading clamps to zero, and the seconds are cut back to the minute (125
  // becomes 120), so created_at never carries seconds.
  std::int64_t seconds = std::max<std::int64_t>(utc_now_seconds(), 0);
  return format_utc_time(seconds - seconds % 60);
}

// The end of a series, else its maximum.
std::optional<double> latest_reading(const std::optional<Series>& series) {
  if (!series) return std::nullopt;
  // An empty end falls back to max; when max is empty too, the reading stays unset.
  return series->end ? series->end : series->max;
}

GeraetTelemetrie last_readings(std::optional<std::string> device, const TelemetrySource& source) {
  GeraetTelemetrie entry;
  entry.device = std::move(device);
  entry.source = source.source;
  entry.clock_mhz = latest_reading(source.clock_mhz);
  entry.power_w = latest_reading(source.power_w);
  entry.temp_c = latest_reading(source.temp_c);
  for (const ThrottleReason& reason : source.throttle_reasons) entry.throttle.push_back(reason.code);
  return entry;
}

void append_untimed(std::vector<HergangZeile>& hergang, const std::string& text) {
  std::string cleaned = clean_report_text(text);
  // Untimed lines carry t -1 so they stand apart from trail lines. Text that cleans to nothing is
  // dropped.
  if (!cleaned.empty()) hergang.push_back(HergangZeile{-1.0, std::move(cleaned)});
}

// The refused run without its delete token, its sensor summary and its raw values.
JsonValue refused_run_value(const Run& run) {
  JsonValue value = run_to_value(run);
  // Only an object has fields stripped; any other value is passed on unchanged.
  if (!value.is_object()) return value;
  value.erase("delete_token");
  value.erase("telemetry");
  auto results = value.as_object().find("results");
  // A results field that is not an array, or an entry that is not an object, is left as it is.
  if (results != value.as_object().end() && results->second.is_array()) {
    for (JsonValue& result : results->second.as_array()) {
      if (!result.is_object()) continue;
      result.erase("raw");
      result.erase("segments");
    }
  }
  return value;
}

// Only what this program files there is ever read, sent or deleted: "<report id>.json".
bool is_plain_report_file(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  auto status = entry.symlink_status(error);
  // symlink_status looks at the entry itself, so a link is refused even when it points at a
  // regular file. Any error also refuses.
  if (error || !std::filesystem::is_regular_file(status)) return false;
  const std::filesystem::path& path = entry.path();
  // A temporary "<id>.json.part" file has the extension ".part", so it is never listed.
  return path.extension() == ".json" && is_valid_run_id(path.stem().string());
}

// Reports are read, sent and deleted in the folder: it and the store folder around it must
// be the user's own, as check_store_folder says.
Status check_reports_folder(const std::filesystem::path& folder) {
  // The store folder around the reports folder is checked before the folder itself.
  QV_VERSUCHE(check_store_folder(folder.parent_path()));
  return check_store_folder(folder);
}

}  // namespace

ReportVerdict send_to_report_server(const std::string& body) { return send_fault_report(body); }

std::filesystem::path reports_folder() { return store_dir() / "reports"; }

Fehlerbericht new_fault_report_header(std::string_view kind) {
  Fehlerbericht report;
  report.report_id = random_id();
  report.kind = std::string(kind);
  report.created_at = minute_now_text();
  report.versions.client = std::string(CLIENT_VERSION);
  report.versions.bench_version = BENCH_VERSION;
  report.versions.schema_version = SCHEMA_VERSION;
  report.versions.build = std::string(REPORT_BUILD);
  return report;
}

Fehlerbericht new_fault_report(std::string_view kind, const Run& run) {
  Fehlerbericht report = new_fault_report_header(kind);
  report.system = system_kurz_from_system(run.system);
  report.hardware = clone_hardware(run.hardware);
  // One entry per core result: core, unit and median.
  for (const CoreResult& result : run.results) report.measured.push_back({result.core, result.unit, result.median});
  // The CPU source is listed first and has no device name. Card names are cleaned because they
  // come from outside.
  if (run.telemetry.cpu) report.telemetry_last.push_back(last_readings(std::nullopt, *run.telemetry.cpu));
  for (const TelemetrySource& card : run.telemetry.gpu) {
    std::optional<std::string> device;
    if (card.device) device = clean_report_text(*card.device);
    report.telemetry_last.push_back(last_readings(std::move(device), card));
  }
  // Timed trail lines, oldest first, come before all untimed notes and diagnostics lines.
  report.hergang = hergang_snapshot();
  for (const std::string& note : backend_notes_snapshot()) append_untimed(report.hergang, note);
  if (run.diagnostics) {
    // Cleaned like every other report text (backend and card names come from outside).
    if (run.diagnostics->backend) append_untimed(report.hergang, "backend: " + *run.diagnostics->backend);
    for (const std::string& card : run.diagnostics->gpu_failed) append_untimed(report.hergang, "gpu failed: " + card);
    for (const DroppedCore& dropped : run.diagnostics->dropped) {
      append_untimed(report.hergang, "dropped " + dropped.core + ": " + dropped.reason);
    }
  }
  return report;
}

FiledReport file_fault_report(Fehlerbericht report, const ReportSender& sender) {
  std::string report_id = report.report_id;
  std::string bytes = serialize_fault_report(report);
  std::filesystem::path folder = reports_folder();
  (void)write_report_file(folder, report_id, bytes);  // sent from memory even when the file is missing
  bool sent = send_report_file(folder, report_id, bytes, sender);
  return {std::move(report_id), sent};
}

FiledReport file_partial_report(const Run& run, const ReportSender& sender) {
  return file_fault_report(new_fault_report("partial", run), sender);
}

FiledReport file_rejected_report(const Run& run, const std::string& error_code, const std::string& reason,
                                 const ReportSender& sender) {
  Fehlerbericht report = new_fault_report("rejected", run);
  // The chain holds the same cleaned reason that the rejection record carries.
  report.chain = clean_report_text(reason);
  report.rejected = Ablehnung{clean_report_text(error_code), clean_report_text(reason), refused_run_value(run)};
  return file_fault_report(std::move(report), sender);
}

FiledReport file_helper_report(const Run& run, const std::string& failure, const ReportSender& sender) {
  Fehlerbericht report = new_fault_report("helper", run);
  report.chain = clean_report_text(failure);
  return file_fault_report(std::move(report), sender);
}

void file_window_report(const std::string& error_text, const ReportSender& sender) {
  // Only an early exit; the exchange in the Run overload makes the final decision.
  if (WINDOW_REPORT_FILED.load()) return;
  file_window_report(new_run_record(random_id(), random_id(), minute_now_text()), error_text, sender);
}

void file_window_report(const Run& run, const std::string& error_text, const ReportSender& sender) {
  // The flag is set before filing, so a report that then fails to write or send still counts as
  // the one report.
  if (WINDOW_REPORT_FILED.exchange(true)) return;
  Fehlerbericht report = new_fault_report("window", run);
  report.chain = clean_report_text(error_text);
  file_fault_report(std::move(report), sender);
}

Ergebnis<std::filesystem::path> write_report_file(const std::filesystem::path& folder, const std::string& report_id,
                                                  const std::string& bytes) {
  QV_VERSUCHE(check_reports_folder(folder));
  // Folders are created only after the check passes, so nothing is written under a refused folder.
  QV_VERSUCHE(create_private_folders(folder));
  std::filesystem::path target = folder / (report_id + ".json");
  QV_VERSUCHE(write_file_replacing(target, bytes));
  return target;
}

bool send_report_file(const std::filesystem::path& folder, const std::string& report_id, const std::string& bytes,
                      const ReportSender& sender) {
  switch (sender(bytes)) {
    case ReportVerdict::Sent: {
      std::error_code ignored;
      // A missing file, for example after a failed write, is not an error here.
      std::filesystem::remove(folder / (report_id + ".json"), ignored);
      return true;
    }
    case ReportVerdict::Refused: move_report_to_rejected(folder, report_id); return false;
    case ReportVerdict::Later: break;
  }
  // Later keeps the file in place for resend_pending_reports at a later start.
  return false;
}

void move_report_to_rejected(const std::filesystem::path& folder, const std::string& report_id) {
  std::error_code ignored;
  std::filesystem::path file = folder / (report_id + ".json");
  if (uses_local_store()) {
    // In the local store a refused report is deleted, not kept.
    std::filesystem::remove(file, ignored);
    return;
  }
  // If "rejected" cannot be created, the file stays in the folder and is sent again at the next
  // resend.
  if (!create_private_folders(folder / "rejected")) return;
  std::filesystem::rename(file, folder / "rejected" / (report_id + ".json"), ignored);
}

std::vector<std::filesystem::path> list_report_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!check_reports_folder(folder)) return files;
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return files;
  for (const auto& entry : listing) {
    if (is_plain_report_file(entry)) files.push_back(entry.path());
  }
  // File names are report ids, so byte order gives a fixed order from start to start, not an order
  // by age.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> resend_pending_reports(const ReportSender& sender) {
  return resend_pending_reports(reports_folder(), sender);
}

std::vector<std::string> resend_pending_reports(const std::filesystem::path& folder, const ReportSender& sender) {
  std::vector<std::string> lines;
  std::vector<std::filesystem::path> files = list_report_files(folder);
  // The cut comes after sorting, so the same first five names are always tried first.
  if (files.size() > RESEND_REPORTS_PER_START) files.resize(RESEND_REPORTS_PER_START);
  for (const auto& file : files) {
    auto bytes = read_plain_file(file);
    // An unreadable file is skipped but still uses up one of the slots.
    if (!bytes) continue;
    std::string report_id = file.stem().string();
    ReportVerdict verdict = sender(*bytes);
    // A Later on the first file leaves every remaining file untried until the next start.
    if (verdict == ReportVerdict::Later) break;
    if (verdict == ReportVerdict::Sent) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      lines.push_back(sent_line(report_id));
    } else {
      // Refused, like in send_report_file, moves the file out so it is never sent again.
      move_report_to_rejected(folder, report_id);
    }
  }
  return lines;
}

}  // namespace quorvalen
