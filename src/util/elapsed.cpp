/*
 * Converts time passed on the steady clock into seconds, and gives 0 when the start still lies
 * ahead.
 */
#include "util/elapsed.h"

namespace quorvalen {

double seconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0.0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Whole seconds and the nanosecond remainder are converted apart, so the fraction keeps
  // nanosecond resolution even when ns is too large for a double to hold exactly.
  return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

}  // namespace quorvalen
