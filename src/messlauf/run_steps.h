// Steps that the console's measuring run and the window's run flow take alike; each flow
// words their outcomes in its own language.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "fehlerbericht/reports_folder.h"
#include "run_record/run.h"
#include "telemetry/sampler.h"
#include "upload/server_protocol.h"

namespace quorvalen {

// Runs mode with the program inside the temporary folder: the folder would take the run along.
struct StoreInTempFolder {
  std::filesystem::path folder;
};
// The write probe failed; local_store as the store setting reads after the failure.
struct StoreNotWritable {
  bool local_store = true;
  std::string error;
};
using StoreProblem = std::variant<StoreInTempFolder, StoreNotWritable>;

// Where runs may go at all, checked before anything is measured (writes the probe file).
std::optional<StoreProblem> check_run_store();

// After each part the guard learns the values so far and the newest sensor readings.
void tell_guard_after_part(const Run& run, const std::optional<TelemetryHandle>& telemetry);

// What a run leaves empty goes when it ends, however it ends: the store folders and the
// private temporary folder.
void remove_what_the_run_left_empty();

// The server or the network is not ready: queued runs must wait for another start.
bool queued_runs_must_wait(const SendOutcome& outcome);

// The fault report a sent run calls for: "rejected" for a final refusal, else "partial" for
// a run with that flag; none otherwise.
std::optional<FiledReport> file_report_after_send(const Run& run, const SendOutcome& outcome);

}  // namespace quorvalen
