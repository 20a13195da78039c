// The process-wide collector of a run's technical notes: dropped kernels, calibrations, GPU
// backend notes and sensor traces. Writers note here instead of touching the live Run they do
// not own; finalize_run takes the record out at the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/poisonable_mutex.h"
#include "run_record/diagnostics.h"

namespace quorvalen {

class DiagnosticsCollector {
 public:
  // Runs change on the record under the one lock, creating the record first when absent.
  // Clean and format texts before calling: the lock is held only for the change.
  void update(const std::function<void(Diagnostics&)>& change);

  // Moves the record out; the collector is absent again until the next note.
  std::optional<Diagnostics> take();

 private:
  PoisonableMutex lock_;
  std::optional<Diagnostics> record_;
};

extern DiagnosticsCollector DIAGNOSTICS;

// The entry of one card in diagnostics.gpu, appended on first use.
GpuDiagnostics& gpu_diagnostics_entry(Diagnostics& record, std::uint32_t gpu_index);

// Milliseconds of one dispatch: rounded half away from zero, clamped to u32; 0 for
// zero, negative or non-finite seconds.
std::uint32_t dispatch_ms_from_seconds(double seconds);

void note_calibration(std::uint32_t gpu_index, std::string_view core, double seconds, std::uint32_t per_submit,
                      std::string_view capped);

void note_dropped_core(std::string_view core, std::string_view reason);

// One dropped entry per name (name + suffix), all with "reason: detail" (the reason alone
// when the detail is absent or empty).
void note_diagnostic_text(const std::vector<std::string>& names, std::string_view suffix, std::string_view reason,
                          const std::optional<std::string>& detail);

}  // namespace quorvalen
