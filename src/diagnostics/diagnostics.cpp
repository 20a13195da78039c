/*
 * Collects diagnostic notes in one process-wide record guarded by a lock. Notes are cleaned report
 * texts appended through update, which creates the record on first use; take hands the whole
 * record over and starts afresh.
 */
#include "diagnostics/diagnostics.h"

#include <cmath>
#include <limits>

#include "util/report_text.h"

namespace quorvalen {

DiagnosticsCollector DIAGNOSTICS;

void DiagnosticsCollector::update(const std::function<void(Diagnostics&)>& change) {
  auto guard = lock_.lock();
  if (guard.poisoned()) return;  // a writer died mid-change; the record is not trustworthy
  if (!record_) record_.emplace();
  change(*record_);
}

// After take the record is empty, so the next update starts a new one; a poisoned lock yields
// nothing.
std::optional<Diagnostics> DiagnosticsCollector::take() {
  auto guard = lock_.lock();
  if (guard.poisoned()) return std::nullopt;
  std::optional<Diagnostics> taken = std::move(record_);
  record_.reset();
  return taken;
}

// Returns the entry with this index, appending one when none exists; the reference stays valid
// only until record.gpu grows again.
GpuDiagnostics& gpu_diagnostics_entry(Diagnostics& record, std::uint32_t gpu_index) {
  for (GpuDiagnostics& entry : record.gpu) {
    if (entry.index == gpu_index) return entry;
  }
  GpuDiagnostics entry;
  entry.index = gpu_index;
  record.gpu.push_back(std::move(entry));
  return record.gpu.back();
}

std::uint32_t dispatch_ms_from_seconds(double seconds) {
  // Zero, negative, NaN and infinite seconds give 0; example: 0.0126 s gives 12.6 ms, which rounds
  // to 13.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return 0;
  const double ms = std::round(seconds * 1000.0);
  constexpr double most = std::numeric_limits<std::uint32_t>::max();
  // Values at or above the uint32 maximum are clamped to it instead of overflowing the cast.
  return ms >= most ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(ms);
}

void note_calibration(std::uint32_t gpu_index, std::string_view core, double seconds, std::uint32_t per_submit,
                      std::string_view capped) {
  Calibration calibration{clean_report_text(core), dispatch_ms_from_seconds(seconds), per_submit,
                          clean_report_text(capped)};
  DIAGNOSTICS.update([&](Diagnostics& record) {
    gpu_diagnostics_entry(record, gpu_index).calibration.push_back(std::move(calibration));
  });
}

void note_dropped_core(std::string_view core, std::string_view reason) {
  DroppedCore dropped{clean_report_text(core), clean_report_text(reason)};
  DIAGNOSTICS.update([&](Diagnostics& record) { record.dropped.push_back(std::move(dropped)); });
}

void note_diagnostic_text(const std::vector<std::string>& names, std::string_view suffix, std::string_view reason,
                          const std::optional<std::string>& detail) {
  std::string message(reason);
  if (detail && !detail->empty()) message += ": " + *detail;
  for (const std::string& name : names) note_dropped_core(name + std::string(suffix), message);
}

}  // namespace quorvalen
