// Completing a run after its last benchmark part: sensor summary, card clock check, scores,
// findings, diagnostics and duration.
#pragma once

#include <chrono>
#include <optional>

#include "run_record/run.h"
#include "telemetry/sampler.h"

namespace quorvalen {

// Called once per measuring run, after the crash guard was told that measuring ended and the
// priority was restored, before the run is saved. `telemetry` is the running sampler (absent
// when none was started); `started` is the run's start instant.
void finalize_run(Run& run, std::optional<TelemetryHandle> telemetry, std::chrono::steady_clock::time_point started);

// Everything finalize_run does once the sampler has been stopped: `summary` is the sampler's
// summary (absent when no sampler ran) and replaces the run's telemetry.
void finalize_run_with_summary(Run& run, std::optional<Telemetry> summary,
                               std::chrono::steady_clock::time_point started);

}  // namespace quorvalen
