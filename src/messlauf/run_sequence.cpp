/*
 * Drives one measuring run through a RunFrontEnd in a fixed order. First come the store check, the
 * interrupt handler, hardware detection and the front end's go-ahead. Then guard, telemetry and
 * raised priority surround the chosen parts, followed by save, send, fault report and the queue. A
 * stop or signal found after measuring ends the run unsaved. A signal found after sending ends it
 * before the fault report and queue. Once the guard has started, every path empties its optional,
 * and stopped, not_saved or after_send tells the front end how the run ended.
 */
#include "messlauf/run_sequence.h"

#include <chrono>
#include <utility>

#include "bench/cpu/cpu_part.h"
#include "bench/gpu/gpu_part.h"
#include "bench/stop_flag.h"
#include "bench/storage/storage_part.h"
#include "diagnostics/priority_guard.h"
#include "diagnostics/run_flags.h"
#include "fehlerbericht/guard_pipe.h"
#include "fehlerbericht/hergang.h"
#include "fehlerbericht/reports_folder.h"
#include "messlauf/run_interruption.h"
#include "messlauf/startup_sweep.h"
#include "score/finalize_run.h"
#include "score/reference_data.h"
#include "store/run_saving.h"
#include "sysinfo/detect_hardware.h"
#include "util/ids.h"
#include "util/time_text.h"

namespace quorvalen {
namespace {

bool stopped() { return STOP_REQUESTED.load(); }

// One part between its start and its end; the guard hears of it either way.
template <class Part>
void measure_part(RunFrontEnd& front, RunPart which, const Run& run, const std::optional<TelemetryHandle>& telemetry,
                  Part part) {
  front.part_starts(which);
  part();
  // A part cut short by a stop gets no part_finished, yet the guard still hears the values so far.
  if (!stopped()) front.part_finished(which);
  tell_guard_after_part(run, telemetry);
}

void measure(RunFrontEnd& front, const PartChoice& choice, Run& run, const std::optional<TelemetryHandle>& telemetry) {
  const LogCallback log = front.part_log();
  // Each part checks the stop flag first, so a stop during one part skips every later part and
  // after_parts.
  if (choice.cpu && !stopped()) {
    measure_part(front, RunPart::Processor, run, telemetry,
                 [&] { run_cpu_part(run, choice.procedure, choice.cpu_single_thread_only, log); });
  }
  if (choice.gpu && !stopped()) {
    measure_part(front, RunPart::Graphics, run, telemetry,
                 [&] { run_gpu_part(run, choice.procedure, log, choice.card_scenes); });
  }
  if (choice.storage && !stopped()) {
    measure_part(front, RunPart::Drive, run, telemetry,
                 [&] { run_storage_part(run, choice.procedure, choice.all_drives, log); });
  }
  if (!stopped()) front.after_parts(run);
}

void end_guard_if_started(std::optional<WaechterLeitung>& guard) {
  // The pipe is moved into end_guard and the optional emptied, so a second call does nothing.
  if (guard) end_guard(std::move(*guard));
  guard.reset();
}

}  // namespace

void run_sequence(RunFrontEnd& front, const Normalizer& normalizer) {
  if (std::optional<StoreProblem> problem = check_run_store()) return front.store_refused(*problem);
  front.before_run();
  // From here on an interrupt ends the run cleanly.
  RunInterruption interruption([&front](const std::string& text) { front.say_interruption(text); });
  REFERENCE_DATA();  // a broken table ends the program before anything is measured

  RunClock clock;
  clock.start();
  std::string run_id = random_id();
  std::string delete_token = random_id();
  Run run = new_run_record(std::move(run_id), std::move(delete_token), started_at_now());
  detect_hardware(run, normalizer);

  // The time spent in ready, such as the console's prompt, is taken off the clock: a 10 s wait
  // moves the start 10 s later, so seconds() and start_instant leave it out.
  const auto waiting_since = std::chrono::steady_clock::now();
  // Returning here still runs the interruption's destructor, which finishes a signal caught during
  // the wait.
  if (!front.ready(run, clock)) return;
  clock.leave_out(std::chrono::steady_clock::now() - waiting_since);

  // The sweep needs the drives that detect_hardware filled in, so it comes after detection.
  front.swept(sweep_leftover_files(run.hardware.storage));
  std::optional<WaechterLeitung> guard = start_guard();
  reset_log_ring();
  send_system_info(system_kurz_from_system(run.system), run.hardware);
  for (const std::string& line : resend_pending_reports()) front.note(line);
  std::optional<TelemetryHandle> telemetry = start_telemetry();
  send_measuring_on();
  front.measuring_begins();
  PriorityGuard priority = raise_priority(front.priority_log());

  const PartChoice choice = front.parts();
  measure(front, choice, run, telemetry);

  send_measuring_off();
  restore_priority(priority);
  front.measuring_over();
  // First check point after measuring: a signal caught during the parts is claimed here, unless
  // the watcher already ended the process.
  const std::optional<int> signal_number = interruption.take_over();
  if (signal_number || stopped()) {
    if (telemetry) stop_telemetry(std::move(*telemetry));  // the summary of a stopped run is dropped
    end_guard_if_started(guard);
    if (signal_number) interruption.finish(*signal_number);
    return front.stopped(signal_number);
  }
  if (choice.partial) add_run_flag(run, "partial");
  finalize_run(run, std::move(telemetry), clock.start_instant());

  auto saved = save_run(run);
  if (!saved) {
    // Whether the guard hears its end on a failed save is the front end's choice; the reset below
    // runs in both cases.
    if (front.guard_ends_on_save_failure()) end_guard_if_started(guard);
    guard.reset();  // closes the pipe without "ende"
    return front.not_saved(run, saved.fehler());
  }
  // From here a signal's closing line reports the run as saved, or as Filed once the send outcome
  // moved its file away.
  interruption.note_saved(*saved);
  const SendOutcome outcome = front.send(run, *saved);
  // note_sent comes before the second check, so a signal during sending reports the run as being
  // on the server.
  if (std::holds_alternative<SendSent>(outcome.kind)) interruption.note_sent();
  // Second check point, after sending: a late signal ends the run before the fault report and the
  // queued runs.
  if (auto late_signal = interruption.take_over()) {
    end_guard_if_started(guard);
    interruption.finish(*late_signal);
    return front.stopped(late_signal);
  }
  std::optional<FiledReport> report = file_report_after_send(run, outcome);
  if (report && report->sent) front.note("Error report sent: " + report->report_id);
  // The queue is sent unless the outcome says the server or network is not ready; in that case
  // after_send only files the waiting runs.
  front.after_send(run, !queued_runs_must_wait(outcome), *saved);
  end_guard_if_started(guard);
}

}  // namespace quorvalen
