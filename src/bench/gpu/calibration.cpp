/*
 * Sizes a GPU kernel in three stages. First, at most two shrinks of the dispatch size while one
 * dispatch takes over 0.1 s. Then three timed submissions refine the dispatches per submission.
 * Last come notes for a cap, a shrink or a dispatch that is still too long. Each single-dispatch
 * timing is followed by a check for real output.
 */
#include "bench/gpu/calibration.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

// Seconds one dispatch is aimed at when it has to be cut (the square root of 0.002).
constexpr double DISPATCH_AIM_S = 0.044721359549995794;
constexpr double LONGEST_DISPATCH_S = 0.1;
constexpr uint32_t MOST_PER_SUBMIT = 4096;

bool positive_finite(double x) { return std::isfinite(x) && x > 0; }

}  // namespace

SubmissionSize submission_size(double seconds) {
  if (!positive_finite(seconds)) return {};
  // Nearest count for 40 ms, held to 0.4 s in total; e.g. 0.003 s gives floor(13.83)=13 and
  // floor(133.3)=133, so 13.
  double nearest = std::floor(0.04 / seconds + 0.5);
  double w = std::min(nearest, std::floor(0.4 / seconds));
  if (w < 1) return {1, "min"};
  if (w > MOST_PER_SUBMIT) return {MOST_PER_SUBMIT, "max"};
  return {static_cast<uint32_t>(w), std::nullopt};
}

Ergebnis<Kalibrierung> calibrate(CalibrationTarget& target, uint32_t full, uint32_t minimum) {
  Kalibrierung k;
  k.size = full;
  double t = target.time_submission(1);
  if (!target.output_is_real()) return fehler(NO_REAL_DATA_TEXT);

  for (int reduction = 0; reduction < 2; ++reduction) {
    if (!(t > LONGEST_DISPATCH_S) || !std::isfinite(t) || k.size == 0) break;
    // Scales the size toward about 45 ms per dispatch; e.g. size 4096 at 0.2 s gives
    // floor(4096·0.2236)=915, then clamped to minimum…full.
    double wanted = std::floor(static_cast<double>(k.size) * (DISPATCH_AIM_S / t));
    uint32_t smaller =
        static_cast<uint32_t>(std::clamp(wanted, static_cast<double>(minimum), static_cast<double>(full)));
    // When the clamp lands at or above the current size, for instance already at minimum, no
    // further shrink is possible.
    if (smaller >= k.size) break;
    QV_VERSUCHE(target.rebuild(smaller));
    t = target.time_submission(1);
    if (!target.output_is_real()) return fehler(NO_REAL_DATA_TEXT);
    k.size = smaller;
  }

  SubmissionSize first = submission_size(t);
  // Per-dispatch time from a batch, refined once more; a non-positive j keeps the first count.
  double j = target.time_submission(first.count) / first.count;
  SubmissionSize second = j > 0 ? submission_size(j) : first;
  double o = target.time_submission(second.count) / second.count;
  SubmissionSize final_size = second;
  if (o > 0) {
    final_size = submission_size(o);
    if (final_size.cap) k.notes.push_back({o, final_size.count, *final_size.cap});
  } else if (second.cap) {
    k.notes.push_back({o, second.count, *second.cap});
  }
  k.per_submit = final_size.count;
  k.dispatch_s = o;

  if (k.size != full) {
    k.notes.push_back({o, k.per_submit, "wiederholungen"});
    k.adjustment = std::to_string(k.size) + " statt " + std::to_string(full) +
                   " Wiederholungen je Dispatch - die Karte braucht fuer die volle Zahl mehr als 100 ms";
  }
  if (o > LONGEST_DISPATCH_S) k.notes.push_back({o, k.per_submit, minimum == full ? "unteilbar" : "dispatch"});
  return k;
}

}  // namespace quorvalen
