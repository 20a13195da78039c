/*
 * Runs one kernel through a fixed measuring procedure and sums it up in a CoreResult. Limits come
 * from the kernel and otherwise from the Geruest, and both durations are capped by the kernel's
 * dauer_max. After the warm-up, each counted repetition yields a list of segment values that is
 * reduced to its mean. Up to nachmessen extra repetitions follow while the means spread beyond
 * either limit. The median and spread of the means, with the segment list of the repetition
 * nearest the median, form the result.
 */
#include "bench/runner.h"

#include <cmath>
#include <thread>
#include <vector>

#include "bench/statistics.h"

namespace quorvalen {
namespace {

// Zero for an empty segment list, so a run that returns no segments gives a mean of 0 and no
// division by zero; {2, 4, 9} gives 5.
double mean_of(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// Sleeps for the kernel's pause before a run, but only when that pause is above zero.
void wait_pause(const Kern& kern) {
  Dauer pause = kern.pause();
  if (pause > Dauer::zero()) std::this_thread::sleep_for(pause);
}

// A NaN figure counts as within its limit.
bool within(double figure, double limit) { return std::isnan(figure) || figure <= limit; }

size_t closest_to(const std::vector<double>& means, double target) {
  size_t best = 0;
  for (size_t i = 1; i < means.size(); ++i) {
    if (std::fabs(means[i] - target) < std::fabs(means[best] - target)) best = i;
  }
  return best;
}

}  // namespace

CoreResult run_kernel(Kern& kern, const std::string& suffix, const Geruest& geruest, bool pinned) {
  // A limit set by the kernel takes precedence over the frame's limit.
  double mad_limit = kern.mad_max().value_or(geruest.mad_max);
  double range_limit = kern.range_max().value_or(geruest.range_max);
  Dauer dauer = geruest.dauer;
  Dauer warm = geruest.aufwaermen;
  // Each duration is capped on its own: dauer 2 s with a cap of 500 ms becomes 500 ms, and a
  // warm-up already below the cap stays as it is.
  if (auto cap = kern.dauer_max(); cap && *cap < dauer) dauer = *cap;
  if (auto cap = kern.dauer_max(); cap && *cap < warm) warm = *cap;

  // One single-segment run of the warm-up length, skipped when it is zero; the warm-up repeats
  // after it use the full measuring length, and all of their results are discarded.
  if (warm != Dauer::zero()) kern.run(warm, 1);
  for (uint64_t i = 0; i < kern.warmup_repeats(); ++i) {
    wait_pause(kern);
    kern.run(dauer, geruest.abschnitte);
  }

  std::vector<double> means;
  std::vector<std::vector<double>> segment_lists;
  means.reserve(geruest.wiederholungen + geruest.nachmessen);
  segment_lists.reserve(geruest.wiederholungen + geruest.nachmessen);
  // Pauses, runs and appends both the segments and their mean, so that means[i] and
  // segment_lists[i] always belong to the same repetition.
  auto measure_once = [&] {
    wait_pause(kern);
    segment_lists.push_back(kern.run(dauer, geruest.abschnitte));
    means.push_back(mean_of(segment_lists.back()));
  };
  for (uint64_t i = 0; i < geruest.wiederholungen; ++i) measure_once();
  // Before each extra repetition the current means are checked, and the loop ends once both
  // figures are within their limits; with 5 counted and 3 extra repetitions there are at most 8.
  for (uint64_t extra = 0; extra < geruest.nachmessen; ++extra) {
    if (within(relative_mad(means), mad_limit) && within(relative_range(means), range_limit)) break;
    measure_once();
  }

  CoreResult result;
  result.core = std::string(kern.name()) + "_" + suffix;
  result.unit = std::string(kern.unit());
  result.median = median(means);
  result.mad_rel = relative_mad(means);
  result.range_rel = relative_range(means);
  // Written as plain comparisons so a NaN figure makes the result unstable.
  result.stable = result.range_rel <= range_limit && result.mad_rel <= mad_limit;
  result.repeats = static_cast<uint32_t>(means.size());
  // Guarded because means is empty when both repetition counts are zero.
  if (!means.empty()) result.segments = segment_lists[closest_to(means, result.median)];
  result.raw = means;
  result.pinned = pinned;
  result.higher_is_better = kern.higher_is_better();
  result.params = kern.params();
  // Uses the capped duration, so the reported segment length matches what was actually run.
  result.params.segment_s = kern.segment_s(dauer, geruest.abschnitte);
  return result;
}

}  // namespace quorvalen
