/*
 * Runs the console's measuring branch. run_measuring_branch prints the header line, then hands a
 * ConsoleRun to run_sequence, which calls back into it for the store check, the start prompt, the
 * part choice, the progress logs, saving and sending. ConsoleRun keeps the outcome of a failing
 * step in a Status, and run_measuring_branch returns it once the sequence ends. With --info the
 * sequence stops in ready after detection, and finish_info_run either prints the record or files
 * it under runs/info. print_findings serves both the info path and the send path, each passing
 * measured_text to render findings from their templates.
 */
#include "report/measuring_run.h"

#include <cstdint>
#include <string>

#include "diagnostics/run_flags.h"
#include "findings/render.h"
#include "messlauf/run_sequence.h"
#include "plattform/folders.h"
#include "report/console_output.h"
#include "report/console_send.h"
#include "report/resend.h"
#include "report/start_prompt.h"
#include "score/finalize_run.h"
#include "store/run_saving.h"
#include "store/store_folders.h"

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

// The two stores fail with different advice: only the runs-folder case tells the user to move
// quorvalen to a folder that may be written.
std::string store_not_writable_text(bool local_store, const std::string& failure) {
  if (local_store) return "In " + display_path(local_store_dir()) + " laesst sich nicht schreiben: " + failure;
  return "In " + display_path(runs_dir()) + " laesst sich nicht schreiben: " + failure +
         "\n\nDer Client legt seine Laeufe neben quorvalen ab. Bitte quorvalen in einen Ordner\nlegen, in dem "
         "geschrieben werden darf (nicht Programme, nicht der Zip-Ordner).";
}

// Where runs may go at all: refused before the user is asked anything.
std::string store_problem_text(const StoreProblem& problem) {
  // Anything that is not StoreInTempFolder must be StoreNotWritable here; std::get throws
  // std::bad_variant_access otherwise.
  if (const auto* temp = std::get_if<StoreInTempFolder>(&problem)) return exe_in_temp_folder_text(temp->folder);
  const auto& refused = std::get<StoreNotWritable>(problem);
  return store_not_writable_text(refused.local_store, refused.error);
}

// Adapter for print_findings: keeps only the measured text of the rendered finding, and gives none
// when render_finding has no template, which print_findings then shows as "(no template)".
std::optional<std::string> measured_text(const Finding& finding) {
  auto texts = render_finding(finding);
  if (!texts) return std::nullopt;
  return texts->measured;
}

// Detection only: the record is shown (local store) or kept in runs/info (runs mode), never sent.
Status finish_info_run(const Run& run, bool local_store) {
  // Local store: the whole record goes to standard output as JSON ahead of the findings, and this
  // branch writes no file.
  if (local_store) {
    print_text(run_to_json_text(run) + "\n");
    print_findings(run.findings, measured_text);
  } else {
    // A failed write returns its error before any findings are printed, so the user sees only the
    // failure.
    auto written = save_info_run(run);
    if (!written) return fehler("konnte runs/info nicht schreiben: " + written.fehler());
    print_findings(run.findings, measured_text);
    print_text("\nErkennung: " + written->string() + "\n");
  }
  print_text("Ein --info-Lauf hat keine Messwerte und wird nicht hochgeladen.\n");
  return {};
}

// The console's side of the run: the start prompt, lines on standard output, the parts
// chosen by --only, the send with its result page.
class ConsoleRun final : public RunFrontEnd {
 public:
  // Holds the options by reference, so they must outlive this object; run_measuring_branch keeps
  // both alive for the whole sequence.
  explicit ConsoleRun(const CliOptions& options) : options_(options) {}

  // Moves the stored status out, so it is meant to be read once, after run_sequence has returned.
  Status outcome() { return std::move(outcome_); }

  void store_refused(const StoreProblem& problem) override { outcome_ = fehler(store_problem_text(problem)); }

  // local_store_ is fixed here, before the prompt, and later decides whether an --info record is
  // printed or saved; --info runs get no prompt.
  void before_run() override {
    local_store_ = uses_local_store();
    if (!options_.info) console_start_prompt(options_.only.has_value(), options_.repeats.has_value(), !local_store_);
  }

  // Keeps a pointer to the clock for the log writers, so priority_log and part_log work only after
  // this call. Returning false ends the sequence: an --info run is flagged partial under --only,
  // finalised from the clock's start instant and finished here, never measured or sent.
  bool ready(Run& run, const RunClock& clock) override {
    clock_ = &clock;
    if (!options_.info) return true;
    if (options_.only) add_run_flag(run, "partial");
    finalize_run_with_summary(run, std::nullopt, clock.start_instant());
    outcome_ = finish_info_run(run, local_store_);
    return false;
  }

  // A count of zero prints nothing.
  void swept(std::uint64_t count) override {
    if (count > 0)
      print_text("  " + std::to_string(count) + " Testordner/-datei(en) eines abgebrochenen Laufs entfernt\n");
  }

  void note(const std::string& line) override { print_text(line + "\n"); }
  LogCallback priority_log() override { return progress_line_writer(*clock_); }
  LogCallback part_log() override { return step_line_writer(*clock_); }

  // --only picks one part: "cpu" and "cpu-1t" both enable the processor part, and "cpu-1t" also
  // limits it to single-thread kernels; without --only all three parts run. Example: --only gpu
  // gives cpu false, gpu true, storage false and partial true; an unrecognised value enables none
  // of the three.
  PartChoice parts() override {
    const std::optional<std::string>& only = options_.only;
    PartChoice choice{procedure_for(options_)};
    choice.cpu = !only || only == "cpu" || only == "cpu-1t";
    choice.cpu_single_thread_only = only == "cpu-1t";
    choice.gpu = !only || only == "gpu";
    choice.storage = !only || only == "storage";
    choice.all_drives = measures_all_drives(options_);
    choice.partial = only.has_value();
    return choice;
  }

  void part_starts(RunPart part) override {
    if (part == RunPart::Processor && options_.only == "cpu-1t") {
      print_text("Teillauf: nur die an einen Prozessor gebundenen Einzelthread-Kerne.\n\n");
    }
  }

  void stopped(std::optional<int>) override {}

  // The failed save ends the program with an error; the guard files it from the exit code.
  bool guard_ends_on_save_failure() const override { return false; }
  // Only records the error; it reaches the caller through outcome().
  void not_saved(const Run&, const std::string& error) override {
    outcome_ =
        fehler("konnte den Lauf nicht schreiben: " + error + "\nDer Lauf ist nicht aufgehoben und nicht gesendet.");
  }

  // Findings are printed first, so they precede the send's output; print_send_refusal then
  // explains any outcome that is not a plain send, and the outcome goes back to the sequence
  // unchanged.
  SendOutcome send(const Run& run, const std::filesystem::path& run_file) override {
    print_findings(run.findings, measured_text);
    SendOutcome outcome = send_run_console(run_file, run.delete_token);
    print_send_refusal(run, outcome);
    return outcome;
  }

  void after_send(const Run&, bool send_queue, const std::filesystem::path& just_sent) override {
    resend_after_run(send_queue, just_sent);
  }

  void say_interruption(const std::string& text) override { print_error_text(text); }

 private:
  const CliOptions& options_;
  // Stays true until before_run reads the real store mode.
  bool local_store_ = true;
  // Null until ready is called; the log callbacks dereference it.
  const RunClock* clock_ = nullptr;
  Status outcome_;
};

}  // namespace

// Starts from the standard procedure and overrides only the repetition count, and only when
// --repeats is given.
Geruest procedure_for(const CliOptions& options) {
  Geruest procedure = standard_procedure();
  if (options.repeats) procedure.wiederholungen = *options.repeats;
  return procedure;
}

// The marker is "!!" for alert, "! " for warn and two spaces otherwise, so every measured text
// starts in the same column; a finding without a template shows its code instead. All lines are
// collected and printed in one call.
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

// The header line precedes the whole sequence; the returned Status is whatever ConsoleRun last
// stored, default-constructed when no step failed.
Status run_measuring_branch(const CliOptions& options, const Normalizer& normalizer) {
  print_text(header_line());
  ConsoleRun console(options);
  run_sequence(console, normalizer);
  return console.outcome();
}

}  // namespace quorvalen
