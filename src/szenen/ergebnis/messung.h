// What the measurement loop keeps of a scene's frames, its statistics, and the ScenePass
// entries made from them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "run_record/scenes.h"
#include "szenen/katalog.h"

namespace quorvalen {

// Frames whose scene time lies in [1 s, 4 s) are measured.
inline constexpr double MEASURING_WINDOW_BEGIN_S = 1.0;
inline constexpr double MEASURING_WINDOW_END_S = 4.0;
// A first frame that takes longer drops the scene.
inline constexpr double FIRST_FRAME_LIMIT_S = 1.0;
// A pass whose median is below this has no value (status "under_1ms").
inline constexpr double MEASURABLE_MS = 1.0;
// A relative MAD above this marks a pass "spread".
inline constexpr double SPREAD_LIMIT = 0.08;

// The measurement of one scene. One list per timestamp pair: the scene's passes, then the
// control pair around the stage frame.
struct SzenenMessung {
  std::optional<double> first_t;
  std::vector<std::vector<double>> pair_ms;
  std::vector<std::vector<double>> pair_t;
  std::vector<double> frame_ms;
  double end_t = 0;  // scene time of the last measured frame plus its frame time
  uint64_t count = 0;

  explicit SzenenMessung(size_t pairs) : pair_ms(pairs), pair_t(pairs) {}
};

// Keeps a frame at scene time t when it lies in the measuring window; absent pass times are
// skipped.
void record_measured_frame(SzenenMessung& messung, double t, double frame_s,
                           const std::vector<std::optional<double>>& pass_ms);

struct Statistik {
  double median = 0;
  double mad_rel = 0;
  double spread_rel = 0;  // (p95 - p5) / median
  double min = 0;
  double max = 0;
  uint64_t n = 0;
};

Statistik frame_statistics(const std::vector<double>& values);

// Index of the q-quantile in n sorted values: q (n - 1) rounded half away from zero.
size_t quantile_index(size_t n, double q);

// The ScenePass entries of the scene's passes in pass order. The control result and the frame
// statistics (and the longest pair time) are computed by the caller from the same measurement.
std::vector<ScenePass> build_scene_results(const SzenenInfo& info, const SzenenMessung& messung,
                                           const std::optional<Statistik>& control,
                                           const std::optional<Statistik>& frames,
                                           const std::optional<double>& longest_ms);

// The three inputs above, computed from the measurement as the loop does.
struct MessAuswertung {
  std::optional<Statistik> control;
  std::optional<Statistik> frames;
  std::optional<double> longest_ms;
};
MessAuswertung evaluate_measurement(const SzenenMessung& messung);

}  // namespace quorvalen
