/*
 * Turns the frame times gathered by the measuring loop into statistics and ScenePass entries.
 * record_measured_frame fills a SzenenMessung with frames inside the window. evaluate_measurement
 * derives the control-pair, whole-frame and longest-pair figures, which build_scene_results copies
 * into every pass entry alongside that pass's own median, MAD and 5/95 percentiles.
 */
#include "szenen/ergebnis/messung.h"

#include <algorithm>
#include <cmath>

#include "bench/statistics.h"

namespace quorvalen {

void record_measured_frame(SzenenMessung& messung, double t, double frame_s,
                           const std::vector<std::optional<double>>& pass_ms) {
  // The negated test also rejects a NaN t. Example: t = 0.99 is still warm-up, and t = 4.0 already
  // lies outside the window.
  if (!(t >= MEASURING_WINDOW_BEGIN_S && t < MEASURING_WINDOW_END_S)) return;
  if (!messung.first_t) messung.first_t = t;
  // Overwritten on every kept frame, so it ends as the last kept frame's time plus its duration.
  messung.end_t = t + frame_s;
  messung.count += 1;
  messung.frame_ms.push_back(frame_s * 1000.0);
  // Bounded by both sizes, so a pass_ms list longer or shorter than the pair count never reads or
  // writes past either.
  for (size_t i = 0; i < pass_ms.size() && i < messung.pair_ms.size(); ++i) {
    if (!pass_ms[i]) continue;
    messung.pair_ms[i].push_back(*pass_ms[i]);
    messung.pair_t[i].push_back(t);
  }
}

size_t quantile_index(size_t n, double q) {
  // Example: n = 20, q = 0.95 gives round(18.05) = 18, and q = 0.05 gives round(0.95) = 1. For n =
  // 0 it returns 0, which must not be used to index an empty list.
  return n == 0 ? 0 : static_cast<size_t>(std::round(q * static_cast<double>(n - 1)));
}

Statistik frame_statistics(const std::vector<double>& values) {
  Statistik s;
  s.n = values.size();
  if (values.empty()) return s;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  s.median = median(sorted);
  std::vector<double> deviations;
  deviations.reserve(sorted.size());
  for (double x : sorted) deviations.push_back(std::fabs(x - s.median));
  const double mad = median(deviations);
  // With a median of zero the relative figures stay 0 instead of dividing by zero.
  if (s.median > 0) {
    s.mad_rel = mad / s.median;
    s.spread_rel = (sorted[quantile_index(s.n, 0.95)] - sorted[quantile_index(s.n, 0.05)]) / s.median;
  }
  s.min = sorted.front();
  s.max = sorted.back();
  return s;
}

std::vector<ScenePass> build_scene_results(const SzenenInfo& info, const SzenenMessung& messung,
                                           const std::optional<Statistik>& control,
                                           const std::optional<Statistik>& frames,
                                           const std::optional<double>& longest_ms) {
  std::vector<ScenePass> entries;
  for (size_t k = 0; k < info.passes.size(); ++k) {
    std::optional<std::string_view> key = find_scene_pass(info, k);
    if (!key) continue;
    // A pass beyond the measured pairs reads an empty list, so n = 0 and the pass gets status
    // under_1ms.
    const std::vector<double>& times = k < messung.pair_ms.size() ? messung.pair_ms[k] : std::vector<double>{};
    const Statistik s = frame_statistics(times);
    ScenePass pass;
    pass.id = std::string(*key);
    const bool measurable = s.n > 0 && s.median >= MEASURABLE_MS;
    if (measurable) {
      std::vector<double> sorted = times;
      std::sort(sorted.begin(), sorted.end());
      pass.ms = s.median;
      pass.fps = 1000.0 / s.median;
      pass.mad_pct = s.mad_rel * 100.0;
      pass.p5_ms = sorted[quantile_index(s.n, 0.05)];
      pass.p95_ms = sorted[quantile_index(s.n, 0.95)];
    }
    // Example: a median of 0.8 ms gives under_1ms whatever the spread; a median of 5 ms with
    // mad_rel 0.1 gives spread, since 0.1 > 0.08.
    pass.status = !measurable ? "under_1ms" : s.mad_rel > SPREAD_LIMIT ? "spread" : "ok";
    pass.frames = static_cast<uint32_t>(std::min<uint64_t>(s.n, UINT32_MAX));
    if (control) pass.control_ms = control->median;
    if (frames) pass.frame_ms = frames->median;
    pass.longest_job_ms = longest_ms;
    entries.push_back(std::move(pass));
  }
  return entries;
}

MessAuswertung evaluate_measurement(const SzenenMessung& messung) {
  MessAuswertung a;
  // The control pair is the last list, following SzenenMessung's layout.
  const size_t control_pair = messung.pair_ms.empty() ? 0 : messung.pair_ms.size() - 1;
  if (!messung.pair_ms.empty() && !messung.pair_ms[control_pair].empty())
    a.control = frame_statistics(messung.pair_ms[control_pair]);
  if (messung.count > 0) a.frames = frame_statistics(messung.frame_ms);
  // The longest time is taken over every pair list, the control pair included.
  for (const std::vector<double>& list : messung.pair_ms) {
    if (list.empty()) continue;
    const double largest = *std::max_element(list.begin(), list.end());
    if (!a.longest_ms || largest > *a.longest_ms) a.longest_ms = largest;
  }
  return a;
}

}  // namespace quorvalen
