/*
 * Finishes a measured run in a fixed order: the sampler's summary becomes the run's telemetry,
 * then scores, findings, diagnostics and duration follow. The order matters: add_coverage_codes
 * judges coverage only through the gpu_index values that assign_gpu_sources has just set. The
 * clock check reads those sources too, and findings are derived after the scores are written.
 */
#include "score/finalize_run.h"

#include "diagnostics/diagnostics.h"
#include "findings/engine.h"
#include "run_record/diagnostics_budget.h"
#include "score/gpu_sources.h"
#include "score/reference_data.h"
#include "score/scores.h"
#include "util/elapsed.h"

namespace quorvalen {
namespace {

// A record counts as empty unless it has a backend or any gpu, gpu_failed, dropped or telemetry
// entry; an empty record is stored as no diagnostics at all.
bool holds_anything(const Diagnostics& record) {
  return record.backend || !record.gpu.empty() || !record.gpu_failed.empty() || !record.dropped.empty() ||
         !record.telemetry.empty();
}

std::optional<Diagnostics> collected_diagnostics() {
  std::optional<Diagnostics> record = DIAGNOSTICS.take();
  if (!record || !holds_anything(*record)) return std::nullopt;
  record->shortened.reset();
  trim_diagnostics(*record);
  return record;
}

}  // namespace

void finalize_run(Run& run, std::optional<TelemetryHandle> telemetry, std::chrono::steady_clock::time_point started) {
  std::optional<Telemetry> summary;
  if (telemetry) summary = stop_telemetry(std::move(*telemetry));
  finalize_run_with_summary(run, std::move(summary), started);
}

void finalize_run_with_summary(Run& run, std::optional<Telemetry> summary,
                               std::chrono::steady_clock::time_point started) {
  if (summary) {
    run.telemetry = std::move(*summary);
    // Must run before add_coverage_codes, since a source covers a card only through the gpu_index
    // set here.
    assign_gpu_sources(run.telemetry.gpu, run.hardware.gpu);
    add_coverage_codes(run.telemetry, run.hardware.gpu);
  }
  // Runs even when no summary arrived, on whatever GPU sources the run's telemetry already holds.
  run.overclock.gpu = gpu_clock_check(run.telemetry.gpu);
  score_results(run, REFERENCE_DATA());
  run.findings = ableiten(run);
  run.diagnostics = collected_diagnostics();
  // Taken last, so the duration includes the finalisation itself.
  run.duration_s = seconds_since(started);
}

}  // namespace quorvalen
