// Running one kernel on N threads pinned to given processors behind two start lines, and judging
// the stage: refused pins, threads that never started, late starts and stalled threads fail it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bench/cpu/thread_plan.h"
#include "bench/kern.h"

namespace quorvalen {

struct StageLimits {
  double stillstand = 0.01;                      // largest share of the throughput lost to stalled threads
  double rauschen = 0.03;                        // a segment below (1 − rauschen) of its reference counts as stalled
  Dauer anlauf = std::chrono::seconds(1);        // wait at a start line for the others
  Dauer spaet = std::chrono::milliseconds(100);  // largest spread of the measuring starts
};

struct StageResult {
  CoreParams params;  // of the first thread
  std::string unit;
  double value = 0;  // the stage's total rate
};

struct StageFailure {
  enum Kind : uint8_t { Verweigert = 0, NichtAngelaufen = 1, SpaetAngelaufen = 2, Stillstand = 3 };
  Kind kind = Verweigert;
  Dauer spread{};         // SpaetAngelaufen
  double lost_share = 0;  // Stillstand
  uint64_t worst_thread = 0;
};

using StageOutcome = std::variant<StageResult, StageFailure>;

// "verweigert", "nicht-angelaufen", "spaet-angelaufen", "stillstand".
std::string stage_failure_key(const StageFailure& failure);
// The text shown to the user.
std::string stage_failure_text(const StageFailure& failure);

// Called once on each stage thread, concurrently, with the thread's index.
using StageKernelMaker = std::function<KernBox(uint64_t thread_index)>;

// Runs the maker's kernels on max(slots, 1) threads (empty slots run unpinned). Without limits,
// refusals, starts and stalls are not judged.
StageOutcome run_pinned_threads(const StageKernelMaker& make, const std::vector<std::optional<PlannedProcessor>>& slots,
                                Dauer dauer, uint64_t segments, const std::optional<StageLimits>& limits);

// The stall check over the threads' segment values; nothing when the stage passes.
std::optional<StageFailure> judge_stall(const std::vector<std::vector<double>>& values, const StageLimits& limits);

}  // namespace quorvalen
