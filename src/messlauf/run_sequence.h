// One measuring run from the store check to the end of the guard, written once for both
// front ends. The console and the window differ only in the front end they hand in: how the
// run is started, where its lines and progress go, how the send is shown, and the scenes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/geruest.h"
#include "bench/gpu/gpu_part.h"
#include "messlauf/run_clock.h"
#include "messlauf/run_steps.h"
#include "normalize/normalizer.h"
#include "run_record/run.h"
#include "upload/server_protocol.h"
#include "util/log_line.h"

namespace quorvalen {

enum class RunPart { Processor, Graphics, Drive };

// Which parts run, and how.
struct PartChoice {
  Geruest procedure;
  bool cpu = true;
  bool cpu_single_thread_only = false;
  bool gpu = true;
  bool storage = true;
  bool all_drives = false;
  bool partial = false;     // the run carries the flag "partial"
  SceneRunner card_scenes;  // each card's scenes after its kernels; none: no scenes
};

class RunFrontEnd {
 public:
  virtual ~RunFrontEnd() = default;

  // The store cannot take runs; the run ends before anything of it exists.
  virtual void store_refused(const StoreProblem& problem) = 0;
  // Before anything of the run exists: the console's start prompt.
  virtual void before_run() {}
  // The hardware is detected; the clock of the run runs. False ends the run here, before the
  // guard, the sampler or any part starts. The time spent here does not count to the run.
  virtual bool ready(Run& run, const RunClock& clock) = 0;
  // Leftovers of an aborted run were removed.
  virtual void swept(std::uint64_t count) { (void)count; }
  // A line of the run beside its log (an error report sent).
  virtual void note(const std::string& line) = 0;
  // The log of the priority guard, and that of the parts.
  virtual LogCallback priority_log() = 0;
  virtual LogCallback part_log() = 0;
  virtual PartChoice parts() = 0;
  // The guard watches the measurement from here on; the parts follow.
  virtual void measuring_begins() {}
  virtual void part_starts(RunPart part) { (void)part; }
  // Not called for a part that ended by a stop.
  virtual void part_finished(RunPart part) { (void)part; }
  // After the last part, unless stopped: the scenes that belong to no card.
  virtual void after_parts(Run& run) { (void)run; }
  // The measurement is over, stopped or not.
  virtual void measuring_over() {}
  // Stopped by the user (signal: none) or by a signal (after its closing line); nothing is
  // saved or sent from here.
  virtual void stopped(std::optional<int> signal_number) = 0;
  // Whether the guard hears its end message when the run cannot be saved.
  virtual bool guard_ends_on_save_failure() const = 0;
  virtual void not_saved(const Run& run, const std::string& error) = 0;
  // Sends the stored run and shows the outcome.
  virtual SendOutcome send(const Run& run, const std::filesystem::path& run_file) = 0;
  // After the send and its fault report: the waiting runs (send_queue false: only their
  // filing), and whatever the front end still has to show.
  virtual void after_send(const Run& run, bool send_queue, const std::filesystem::path& just_sent) = 0;
  // The line that closes a run a signal ended.
  virtual void say_interruption(const std::string& text) = 0;
};

void run_sequence(RunFrontEnd& front, const Normalizer& normalizer);

}  // namespace quorvalen
