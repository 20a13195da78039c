/*
 * Scores each benchmark result against the reference value of its kernel, which is looked up by
 * the first part of the result's core label.
 */
#include "score/scores.h"

#include <cmath>

#include "bench/core_label.h"

namespace quorvalen {
namespace {

// No score when the kernel is unknown or has no reference, when the units differ, or when either
// value is not finite and above 0. If higher is better, a median of 50 against 40 gives 1.25;
// otherwise it gives 0.8.
std::optional<double> score_of(const CoreResult& result, const Referenz& reference) {
  auto entry = reference.cores.find(split_core_label(result.core).first);
  if (entry == reference.cores.end() || !entry->second.reference) return std::nullopt;
  double value = *entry->second.reference;
  if (entry->second.unit != result.unit) return std::nullopt;
  if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
  if (!std::isfinite(result.median) || result.median <= 0.0) return std::nullopt;
  // The direction is the result's own; the table's flag is for other readers.
  return result.higher_is_better ? result.median / value : value / result.median;
}

}  // namespace

void score_results(Run& run, const Referenz& reference) {
  // On a version mismatch, the function returns before the loop, so the existing scores stay
  // untouched.
  if (run.bench_version != reference.bench_version) return;
  for (CoreResult& result : run.results) result.score = score_of(result, reference);
}

}  // namespace quorvalen
