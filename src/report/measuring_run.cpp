#include "report/measuring_run.h"

#include <string>

#include "bench/cpu/cpu_part.h"
#include "bench/gpu/gpu_part.h"
#include "bench/storage/storage_part.h"
#include "diagnostics/priority_guard.h"
#include "diagnostics/run_flags.h"
#include "fehlerbericht/guard_pipe.h"
#include "fehlerbericht/hergang.h"
#include "fehlerbericht/reports_folder.h"
#include "findings/render.h"
#include "plattform/folders.h"
#include "report/console_output.h"
#include "report/console_send.h"
#include "report/resend.h"
#include "report/run_interruption.h"
#include "report/run_steps.h"
#include "report/start_prompt.h"
#include "report/startup_sweep.h"
#include "score/finalize_run.h"
#include "score/reference_data.h"
#include "store/run_saving.h"
#include "store/store_folders.h"
#include "sysinfo/detect_hardware.h"
#include "telemetry/sampler.h"
#include "util/ids.h"
#include "util/time_text.h"

namespace quorvalen {
namespace {

std::string header_line() {
  return "Quorvalen " + std::string(CLIENT_VERSION) + " (Messverfahren " + std::to_string(BENCH_VERSION) +
         ") \u2014 Hardware wird erkannt.\n";
}

std::string exe_in_temp_folder_text(const std::filesystem::path& folder) {
  return "quorvalen laeuft aus einem temporaeren Ordner:\n  " + folder.string() +
         "\n\nSo startet Linux sie, wenn im Zip doppelgeklickt wird. Der Ordner wird\nirgendwann geloescht, und mit "
         "ihm der Lauf und sein Loeschschluessel.\n\nBitte das Zip in einen eigenen Ordner entpacken und quorvalen "
         "von dort starten.";
}

std::string store_not_writable_text(bool local_store, const std::string& failure) {
  if (local_store) return "In " + display_path(local_store_dir()) + " laesst sich nicht schreiben: " + failure;
  return "In " + display_path(runs_dir()) + " laesst sich nicht schreiben: " + failure +
         "\n\nDer Client legt seine Laeufe neben quorvalen ab. Bitte quorvalen in einen Ordner\nlegen, in dem "
         "geschrieben werden darf (nicht Programme, nicht der Zip-Ordner).";
}

// Where runs may go at all: refused before the user is asked anything.
Status check_store() {
  std::optional<StoreProblem> problem = check_run_store();
  if (!problem) return {};
  if (const auto* temp = std::get_if<StoreInTempFolder>(&*problem)) return fehler(exe_in_temp_folder_text(temp->folder));
  const auto& refused = std::get<StoreNotWritable>(*problem);
  return fehler(store_not_writable_text(refused.local_store, refused.error));
}

std::optional<std::string> measured_text(const Finding& finding) {
  auto texts = render_finding(finding);
  if (!texts) return std::nullopt;
  return texts->measured;
}

// Stops the sampler (when one runs) and completes the record.
void finalize_run(Run& run, std::optional<TelemetryHandle> telemetry, const RunClock& clock) {
  std::optional<Telemetry> summary;
  if (telemetry) summary = stop_telemetry(std::move(*telemetry));
  finalize_run_with_summary(run, std::move(summary), clock.start_instant());
}

// The parts chosen by --only, in their fixed order.
void run_parts(Run& run, const CliOptions& options, const RunClock& clock,
               const std::optional<TelemetryHandle>& telemetry) {
  const bool cpu = !options.only || options.only == "cpu" || options.only == "cpu-1t";
  const bool gpu = !options.only || options.only == "gpu";
  const bool storage = !options.only || options.only == "storage";
  if (options.only == "cpu-1t") print_text("Teillauf: nur die an einen Prozessor gebundenen Einzelthread-Kerne.\n\n");
  if (cpu) {
    run_cpu_part(run, procedure_for(options), options.only == "cpu-1t", step_line_writer(clock));
    tell_guard_after_part(run, telemetry);
  }
  if (gpu) {
    run_gpu_part(run, procedure_for(options), step_line_writer(clock));
    tell_guard_after_part(run, telemetry);
  }
  if (storage) {
    run_storage_part(run, procedure_for(options), measures_all_drives(options), step_line_writer(clock));
    tell_guard_after_part(run, telemetry);
  }
}

// Detection only: the record is shown (local store) or kept in runs/info (runs mode), never sent.
Status finish_info_run(const Run& run, bool local_store) {
  if (local_store) {
    print_text(run_to_json_text(run) + "\n");
    print_findings(run.findings, measured_text);
  } else {
    auto written = save_info_run(run);
    if (!written) return fehler("konnte runs/info nicht schreiben: " + written.fehler());
    print_findings(run.findings, measured_text);
    print_text("\nErkennung: " + written->string() + "\n");
  }
  print_text("Ein --info-Lauf hat keine Messwerte und wird nicht hochgeladen.\n");
  return {};
}

}  // namespace

Geruest procedure_for(const CliOptions& options) {
  Geruest procedure = standard_procedure();
  if (options.repeats) procedure.wiederholungen = *options.repeats;
  return procedure;
}

void print_findings(const std::vector<Finding>& findings, const MeasuredText& measured_text) {
  if (findings.empty()) return;
  std::string text = "\nFindings:\n";
  for (const Finding& finding : findings) {
    if (auto measured = measured_text(finding)) {
      const char* marker = finding.severity == "alert" ? "!!" : finding.severity == "warn" ? "! " : "  ";
      text += "  " + std::string(marker) + *measured + "\n";
    } else {
      text += "  [" + finding.code + "] (no template)\n";
    }
  }
  print_text(text);
}

Status run_measuring_branch(const CliOptions& options, const Normalizer& normalizer) {
  RunClock clock;
  print_text(header_line());

  QV_VERSUCHE(check_store());
  const bool local_store = uses_local_store();

  if (!options.info) console_start_prompt(options.only.has_value(), options.repeats.has_value(), !local_store);
  RunInterruption interruption;  // from here on an interrupt ends the run cleanly
  REFERENCE_DATA();  // a broken table ends the program before anything is measured

  clock.start();
  std::string run_id = random_id();
  std::string delete_token = random_id();
  Run run = new_run_record(std::move(run_id), std::move(delete_token), started_at_now());
  detect_hardware(run, normalizer);

  if (options.info) {
    if (options.only) add_run_flag(run, "partial");
    finalize_run(run, std::nullopt, clock);
    return finish_info_run(run, local_store);
  }

  if (std::uint64_t removed = sweep_leftover_files(run.hardware.storage); removed > 0) {
    print_text("  " + std::to_string(removed) + " Testordner/-datei(en) eines abgebrochenen Laufs entfernt\n");
  }
  std::optional<WaechterLeitung> guard = start_guard();
  reset_log_ring();
  send_system_info(system_kurz_from_system(run.system), run.hardware);
  for (const std::string& line : resend_pending_reports()) print_text(line + "\n");
  std::optional<TelemetryHandle> telemetry = start_telemetry();
  send_measuring_on();
  PriorityGuard priority = raise_priority(progress_line_writer(clock));

  run_parts(run, options, clock, telemetry);

  send_measuring_off();
  restore_priority(priority);
  if (auto signal_number = interruption.take_over()) {
    // Stopped: the sensor summary is dropped and nothing is saved or sent.
    if (telemetry) stop_telemetry(std::move(*telemetry));
    if (guard) end_guard(std::move(*guard));
    interruption.finish(*signal_number);
    return {};
  }
  if (options.only) add_run_flag(run, "partial");
  finalize_run(run, std::move(telemetry), clock);

  auto saved = save_run(run);
  if (!saved) {
    guard.reset();  // closes the pipe without "ende"
    return fehler("konnte den Lauf nicht schreiben: " + saved.fehler() +
                  "\nDer Lauf ist nicht aufgehoben und nicht gesendet.");
  }
  interruption.note_saved(*saved);
  print_findings(run.findings, measured_text);
  SendOutcome outcome = send_run_console(*saved, run.delete_token);
  if (std::holds_alternative<SendSent>(outcome.kind)) interruption.note_sent();
  print_send_refusal(run, outcome);
  if (auto signal_number = interruption.take_over()) {
    if (guard) end_guard(std::move(*guard));
    interruption.finish(*signal_number);
    return {};
  }
  resend_after_run(!queued_runs_must_wait(outcome), *saved);
  std::optional<FiledReport> report = file_report_after_send(run, outcome);
  if (report && report->sent) print_text("Error report sent: " + report->report_id + "\n");
  if (guard) end_guard(std::move(*guard));
  return {};
}

}  // namespace quorvalen
