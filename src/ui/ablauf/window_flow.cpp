#include "ui/ablauf/window_flow.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/gpu/gpu_part.h"
#include "bench/progress.h"
#include "fehlerbericht/hergang.h"
#include "fehlerbericht/reports_folder.h"
#include "messlauf/resend_queue.h"
#include "messlauf/result_page.h"
#include "messlauf/run_interruption.h"
#include "messlauf/run_sequence.h"
#include "normalize/normalizer.h"
#include "plattform/folders.h"
#include "store/run_scan.h"
#include "store/store_folders.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/lauf/wagen_vorrat.h"
#include "ui/ablauf/card_list_helper.h"
#include "ui/ablauf/flow_texts.h"
#include "ui/ablauf/hardware_summary.h"
#include "ui/ablauf/model_preload.h"
#include "ui/ablauf/window_reporter.h"
#include "upload/send_filing.h"
#include "util/elapsed.h"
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

// Every path of the flow ends here.
struct FlowEnd {
  ~FlowEnd() { remove_what_the_run_left_empty(); }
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

// Each card's GPU scenes after its kernels, shown in this window's scene session.
SceneRunner card_scenes(SzenenSitzung& scenes) {
  return [&scenes](const SceneRequest& request, Run& run, const LogCallback& log) {
    KartenAuftrag job;
    if (request.matched) job.gpu_index = static_cast<uint32_t>(request.gpu_index);
    job.card_name = request.card_name;
    job.card_suffix = request.card_suffix;
    job.ordinal = static_cast<uint32_t>(request.identical_before);
    job.vendor_id = request.vendor_id;
    job.device_id = request.device_id;
    return run_scenes(job, run, log, scenes);
  };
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

// The window's side of the run: the Ready screen and its Start, messages instead of lines,
// every part and the scenes, the send shown as the result page.
class WindowRun final : public RunFrontEnd {
 public:
  WindowRun(UiPoster poster, AnswerReceiver answers, SzenenSitzung& scenes, std::optional<CardListHelper> helper)
      : poster_(std::move(poster)), answers_(std::move(answers)), scenes_(scenes), helper_(std::move(helper)) {}

  void store_refused(const StoreProblem& problem) override { end_with_problem(poster_, store_problem(problem)); }

  bool ready(Run& run, const RunClock&) override {
    order_drives(run.hardware.storage);
    cards_ = collect_card_list(std::move(helper_));
    auto pending = pending_runs();
    post_without_waiting(
        poster_, message::Hardware{build_hardware_summary(run, card_list_of(cards_), pending ? pending->size() : 0)});
    start_model_preload();
    std::optional<bool> with_scenes = wait_for_start(answers_);
    if (!with_scenes) return false;
    with_scenes_ = *with_scenes;
    scenes_.SCENES_WANTED.store(with_scenes_);
    run.started_at = started_at_now();
    // One reporter for the measuring parts (through the slot, which owns it) and the scenes
    // (through their session, which only borrows it until measuring_over).
    auto reporter = std::make_unique<WindowReporter>(poster_, std::move(answers_));
    scenes_.melder.connect(reporter.get());
    install_progress_sink(std::move(reporter));
    return true;
  }

  void note(const std::string& line) override { report_lines_.push_back(line); }
  LogCallback priority_log() override { return window_log_writer(); }
  LogCallback part_log() override { return window_log_writer(); }

  PartChoice parts() override {
    PartChoice choice{standard_procedure()};
    choice.all_drives = true;
    choice.card_scenes = card_scenes(scenes_);
    return choice;
  }

  void measuring_begins() override {
    wait_for_model_preload(with_scenes_ ? std::nullopt : std::optional(PRELOAD_WAIT_WITHOUT_SCENES));
    if (with_scenes_) log_scene_stock();
  }

  void part_starts(RunPart part) override { post_to_window(poster_, message::PartStarted{section_of(part)}); }
  void part_finished(RunPart part) override { post_to_window(poster_, message::PartFinished{section_of(part)}); }
  void after_parts(Run& run) override { run_scenes(PhysikAuftrag{}, run, window_log_writer(), scenes_); }
  void measuring_over() override {
    scenes_.melder.connect(nullptr);  // before the slot lets the reporter go
    install_progress_sink(nullptr);
  }

  void stopped(std::optional<int> signal_number) override {
    if (signal_number) leave_after_interrupt(*signal_number);  // the window goes with the process
    post_without_waiting(poster_, message::Stopped{});
  }

  // The window stays open to show why; it files its own report, so the guard ends as usual.
  bool guard_ends_on_save_failure() const override { return true; }
  void not_saved(const Run& run, const std::string& error) override {
    const std::string folder = display_path(uses_local_store() ? local_store_dir() : runs_dir());
    const Problem problem{"The run could not be saved", {folder + " is not writable: " + error}};
    file_window_report(run, join_with_dash(problem.title, problem.texts));
    report_helper_failure(std::move(cards_), run, report_lines_);
    post_without_waiting(poster_, message::NotSent{problem.title, problem.texts, 1});
  }

  SendOutcome send(const Run& run, const std::filesystem::path& run_file) override {
    post_without_waiting(poster_, message::Findings{});
    SendOutcome outcome = upload_run_file(run_file, [this](UploadPhase phase) { post_send_phase(poster_, phase); });
    const FilingResult filing = file_send_outcome(run_file, outcome);
    post_without_waiting(poster_, send_outcome_message(run, outcome, filing, current_store_place(), page_opener));
    return outcome;
  }

  void after_send(const Run& run, bool send_queue, const std::filesystem::path& just_sent) override {
    report_helper_failure(std::move(cards_), run, report_lines_);
    resend_pending_runs(send_queue, just_sent, [this](const ResendEvent& event) {
      collect_earlier_run_text(report_lines_, event, page_opener);
    });
    if (!report_lines_.empty()) post_without_waiting(poster_, message::EarlierRuns{report_lines_});
  }

  // Nobody reads the window's standard error; the exit code says it.
  void say_interruption(const std::string&) override {}

 private:
  static Section section_of(RunPart part) {
    switch (part) {
      case RunPart::Processor: return Section::Processor;
      case RunPart::Graphics: return Section::Graphics;
      case RunPart::Drive: return Section::Drive;
    }
    return Section::None;
  }

  UiPoster poster_;
  AnswerReceiver answers_;
  SzenenSitzung& scenes_;
  std::optional<CardListHelper> helper_;
  CardListCollection cards_;
  bool with_scenes_ = false;
  std::vector<std::string> report_lines_;
};

}  // namespace

void run_window_flow(UiPoster poster, AnswerReceiver answers, SzenenSitzung& scenes) {
  FlowEnd end;
  std::optional<CardListHelper> helper = start_card_list_helper();
  auto normalizer = load_normalizer();
  if (!normalizer) return end_with_problem(poster, {"Quorvalen could not start", {normalizer.fehler()}});
  WindowRun window(std::move(poster), std::move(answers), scenes, std::move(helper));
  run_sequence(window, *normalizer);
}

}  // namespace quorvalen::ui
