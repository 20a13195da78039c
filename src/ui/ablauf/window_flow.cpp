#include "ui/ablauf/window_flow.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/cpu/cpu_part.h"
#include "bench/gpu/gpu_part.h"
#include "bench/stop_flag.h"
#include "bench/storage/storage_part.h"
#include "diagnostics/priority_guard.h"
#include "fehlerbericht/guard_pipe.h"
#include "fehlerbericht/hergang.h"
#include "fehlerbericht/reports_folder.h"
#include "normalize/normalizer.h"
#include "plattform/folders.h"
#include "report/console_send.h"
#include "report/resend.h"
#include "report/run_steps.h"
#include "report/startup_sweep.h"
#include "score/finalize_run.h"
#include "score/reference_data.h"
#include "store/run_saving.h"
#include "store/run_scan.h"
#include "store/store_folders.h"
#include "sysinfo/detect_hardware.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/lauf/wagen_vorrat.h"
#include "ui/ablauf/card_list_helper.h"
#include "ui/ablauf/flow_texts.h"
#include "ui/ablauf/hardware_summary.h"
#include "ui/ablauf/model_preload.h"
#include "ui/ablauf/window_reporter.h"
#include "util/elapsed.h"
#include "util/ids.h"
#include "util/text_format.h"
#include "util/time_text.h"

namespace quorvalen::ui {
namespace {

using Clock = std::chrono::steady_clock;

// With the scenes off the model is not needed; its thread only must not run into the
// measurement for long.
constexpr std::chrono::milliseconds PRELOAD_WAIT_WITHOUT_SCENES{30'000};

struct Problem {
  std::string title;
  std::vector<std::string> texts;
};

// Every path ends here: whatever the run left empty in the store and the private temporary
// folder goes.
struct FlowEnd {
  ~FlowEnd() {
    (void)remove_empty_store_dirs();
    remove_own_temp_folder_if_empty();
  }
};

void post_without_waiting(const UiPoster& poster, UiMessage message) {
  poster(UiEnvelope{std::nullopt, std::move(message)});
}

bool page_opener(const std::string& address) { return open_in_browser(address); }

Problem store_problem(const StoreProblem& problem) {
  if (const auto* temp = std::get_if<StoreInTempFolder>(&problem)) {
    return {"Started from inside the zip file",
            {"Linux runs the program from a temporary folder: " + display_path(temp->folder),
             "That folder is deleted at some point, and with it the run and its deletion key. Please extract the zip "
             "into a folder of its own and start quorvalen from there."}};
  }
  const auto& refused = std::get<StoreNotWritable>(problem);
  if (refused.local_store) {
    return {"Cannot write the run", {display_path(local_store_dir()) + " is not writable: " + refused.error}};
  }
  return {"Cannot write next to the program",
          {display_path(store_dir()) + " is not writable: " + refused.error,
           "Quorvalen keeps its runs next to quorvalen. Please move it into a folder where writing is allowed (not "
           "/usr or /opt, not the zip folder)."}};
}

// A problem before the hardware is known: one "window" report, then the Problem screen.
void end_with_problem(const UiPoster& poster, const Problem& problem) {
  file_window_report(join_with_dash(problem.title, problem.texts));
  post_without_waiting(poster, message::Problem{problem.title, problem.texts, 1});
}

// The user's Start and whether the scenes run; none when the window has gone.
std::optional<bool> wait_for_start(AnswerReceiver& answers) {
  while (std::optional<UiAnswer> answer = answers.receive()) {
    if (const auto* start = std::get_if<StartAnswer>(&*answer)) return start->with_scenes;
  }
  return std::nullopt;
}

// The log text of the model the scenes will use.
void log_scene_stock() {
  const Clock::time_point start = Clock::now();
  auto stock = load_car_model_cached();
  const std::string took = fixed_decimals(seconds_since(start), 2);
  record_log_line(stock.ok() ? "Szenen: Vorrat bereit (" + took + " s nach dem Klick)"
                             : "Szenen: kein Vorrat - " + stock.fehler());
}

bool stopped() { return STOP_REQUESTED.load(); }

// One part between its PartStarted and PartFinished; the guard hears of it either way.
template <class Part>
void measure_part(const UiPoster& poster, Section section, const Run& run,
                  const std::optional<TelemetryHandle>& telemetry, Part part) {
  post_to_window(poster, message::PartStarted{section});
  part();
  if (!stopped()) post_to_window(poster, message::PartFinished{section});
  tell_guard_after_part(run, telemetry);
}

void measure(const UiPoster& poster, Run& run, const std::optional<TelemetryHandle>& telemetry,
             const LogCallback& log) {
  const Geruest procedure = standard_procedure();
  if (stopped()) return;
  measure_part(poster, Section::Processor, run, telemetry, [&] { run_cpu_part(run, procedure, false, log); });
  if (stopped()) return;
  measure_part(poster, Section::Graphics, run, telemetry, [&] { run_gpu_part(run, procedure, log); });
  if (stopped()) return;
  measure_part(poster, Section::Drive, run, telemetry, [&] { run_storage_part(run, procedure, true, log); });
  if (!stopped()) run_scenes(PhysikAuftrag{}, run, log);
}

std::optional<CardList> card_list_of(const CardListCollection& collection) {
  if (const auto* list = std::get_if<CardList>(&collection)) return *list;
  return std::nullopt;
}

void note_sent_report(std::vector<std::string>& lines, const std::optional<FiledReport>& report) {
  if (report && report->sent) lines.push_back("Error report sent: " + report->report_id);
}

// The helper's failure, if any, becomes a "helper" report once the run is over.
void report_helper_failure(CardListCollection cards, const Run& run, std::vector<std::string>& lines) {
  if (std::optional<std::string> failure = finish_card_list_helper(std::move(cards))) {
    note_sent_report(lines, file_helper_report(run, *failure));
  }
}

}  // namespace

void run_window_flow(UiPoster poster, AnswerReceiver answers) {
  FlowEnd end;
  std::optional<CardListHelper> helper = start_card_list_helper();
  const Clock::time_point detection_start = Clock::now();

  auto normalizer = load_normalizer();
  if (!normalizer) return end_with_problem(poster, {"Quorvalen could not start", {normalizer.fehler()}});
  if (std::optional<StoreProblem> problem = check_run_store()) return end_with_problem(poster, store_problem(*problem));
  REFERENCE_DATA();  // a broken table ends the program here, before any hardware is touched

  Run run = new_run_record(random_id(), random_id(), started_at_now());
  detect_hardware(run, *normalizer);
  order_drives(run.hardware.storage);
  sweep_leftover_files(run.hardware.storage);
  const Clock::duration detection_time = std::max(Clock::now() - detection_start, Clock::duration::zero());

  CardListCollection cards = collect_card_list(std::move(helper));
  auto pending = pending_runs();
  post_without_waiting(poster, message::Hardware{build_hardware_summary(run, card_list_of(cards),
                                                                        pending ? pending->size() : 0)});
  start_model_preload();

  std::optional<bool> with_scenes = wait_for_start(answers);
  if (!with_scenes) return;
  SCENES_WANTED.store(*with_scenes);

  run.started_at = started_at_now();
  const Clock::time_point run_clock_start = Clock::now() - detection_time;
  std::optional<TelemetryHandle> telemetry = start_telemetry();
  install_progress_sink(std::make_unique<WindowReporter>(poster, std::move(answers)));
  const LogCallback log = window_log_writer();
  std::optional<WaechterLeitung> guard = start_guard();
  reset_log_ring();
  send_system_info(system_kurz_from_system(run.system), run.hardware);
  std::vector<std::string> report_lines = resend_pending_reports();
  send_measuring_on();
  wait_for_model_preload(*with_scenes ? std::nullopt : std::optional(PRELOAD_WAIT_WITHOUT_SCENES));
  if (*with_scenes) log_scene_stock();
  PriorityGuard priority = raise_priority(log);

  measure(poster, run, telemetry, log);

  send_measuring_off();
  restore_priority(priority);
  install_progress_sink(nullptr);

  if (stopped()) {
    stop_telemetry(std::move(*telemetry));  // the summary of a stopped run is dropped
    if (guard) end_guard(std::move(*guard));
    post_without_waiting(poster, message::Stopped{});
    return;
  }

  finalize_run(run, std::move(telemetry), run_clock_start);
  auto saved = save_run(run);
  if (!saved) {
    if (guard) end_guard(std::move(*guard));
    const std::string folder = display_path(uses_local_store() ? local_store_dir() : runs_dir());
    const Problem problem{"The run could not be saved", {folder + " is not writable: " + saved.fehler()}};
    file_window_report(run, join_with_dash(problem.title, problem.texts));
    report_helper_failure(std::move(cards), run, report_lines);
    post_without_waiting(poster, message::NotSent{problem.title, problem.texts, 1});
    return;
  }
  post_without_waiting(poster, message::Findings{});

  const SendOutcome outcome =
      upload_run_file(*saved, [&poster](UploadPhase phase) { post_send_phase(poster, phase); });
  const FilingResult filing = file_send_outcome(*saved, outcome);
  post_without_waiting(poster, send_outcome_message(run, outcome, filing, current_store_place(), page_opener));

  note_sent_report(report_lines, file_report_after_send(run, outcome));
  report_helper_failure(std::move(cards), run, report_lines);
  resend_pending_runs(!queued_runs_must_wait(outcome), *saved, [&report_lines](const ResendEvent& event) {
    collect_earlier_run_text(report_lines, event, page_opener);
  });
  if (!report_lines.empty()) post_without_waiting(poster, message::EarlierRuns{report_lines});
  if (guard) end_guard(std::move(*guard));
}

}  // namespace quorvalen::ui
