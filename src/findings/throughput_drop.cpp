/*
 * Measures how far a result's throughput fell during its run by comparing the medians of its first
 * and last thirds of segments. raw_segment_drop_percent gives the signed drop.
 * segment_drop_percent also discards drops within two counting steps, using the kernel's counting
 * quantum from the limits table. check_throughput_drop keeps, per device code that is not
 * withdrawn, only the worst qualifying result and reports when the slowdown set in.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/core_label.h"
#include "bench/device_codes.h"
#include "bench/statistics.h"
#include "findings/rules.h"
#include "findings/tables.h"
#include "findings/thresholds.h"

namespace quorvalen {
namespace {

// A drop within this many counting steps is counting noise.
inline constexpr double COUNT_STEPS_TOLERATED = 2.0;

struct Thirds {
  std::size_t k = 0;
  double first = 0.0;
  double last = 0.0;
};

// Precondition: segments is not empty. Each third holds max(1, n/3) segments; e.g. 7 segments give
// k = 2, first = median of segments 0–1, last = median of segments 5–6. With one or two segments,
// both thirds overlap.
Thirds thirds_of(const std::vector<double>& segments) {
  Thirds t;
  t.k = std::max<std::size_t>(1, segments.size() / 3);
  auto k = static_cast<std::ptrdiff_t>(t.k);
  t.first = median(std::vector<double>(segments.begin(), segments.begin() + k));
  t.last = median(std::vector<double>(segments.end() - k, segments.end()));
  return t;
}

// Time of the first segment after the start that is past the midpoint between the two thirds.
JsonValue after_ms(const CoreResult& result) {
  const std::vector<double>& segments = result.segments;
  if (!result.params.segment_s || segments.size() < 2) return JsonValue::null();
  Thirds t = thirds_of(segments);
  double mid = (t.first + t.last) * 0.5;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    // "Past the midpoint" means below it when higher is better and above it otherwise.
    bool passed = result.higher_is_better ? segments[i] < mid : segments[i] > mid;
    if (!passed) continue;
    // Example: 0.25 s segments with i = 3 give 750 ms.
    double ms = std::round(*result.params.segment_s * static_cast<double>(i) * 1000.0);
    // Non-positive and NaN times become 0, and values at or beyond the uint64 range are clamped to
    // its maximum before the cast.
    if (!(ms > 0.0)) return JsonValue::unsigned_number(0);
    if (ms >= 18446744073709551615.0) return JsonValue::unsigned_number(UINT64_MAX);
    return JsonValue::unsigned_number(static_cast<std::uint64_t>(ms));
  }
  return JsonValue::null();
}

}  // namespace

std::optional<double> raw_segment_drop_percent(const CoreResult& result) {
  if (result.segments.empty()) return std::nullopt;
  Thirds t = thirds_of(result.segments);
  // A non-positive first third has no meaningful ratio, so no drop is given.
  if (t.first <= 0.0) return std::nullopt;
  double drop = (t.first - t.last) / t.first * 100.0;
  // Example: first 100, last 88 gives 12 when higher is better. For a time-like result, first 10
  // and last 12 give −20, which is negated to 20.
  return result.higher_is_better ? drop : -drop;
}

std::optional<double> count_quantum_percent(const CoreResult& result) {
  // The kernel key is the first part of the split core label.
  std::optional<double> quantum = kernel_limit(split_core_label(result.core).first, "zaehlquantum_einheiten");
  const std::optional<double>& segment_s = result.params.segment_s;
  if (!quantum || !segment_s || *segment_s <= 0.0) return std::nullopt;
  if (!std::isfinite(result.median) || result.median <= 0.0) return std::nullopt;
  // One step as a share of a segment's count. Example: quantum 1, segment 0.5 s and median 40 give
  // 1 / 20 × 100 = 5 percent.
  return *quantum / (*segment_s * result.median) * 100.0;
}

std::optional<double> segment_drop_percent(const CoreResult& result) {
  std::optional<double> drop = raw_segment_drop_percent(result);
  if (!drop) return std::nullopt;
  std::optional<double> step = count_quantum_percent(result);
  if (!step) return drop;
  // The drop must exceed two steps, e.g. more than 10 percent at 5 percent per step; without a
  // known quantum, the raw drop stands.
  if (*drop > COUNT_STEPS_TOLERATED * *step) return drop;
  return std::nullopt;
}

std::vector<RankedFinding> check_throughput_drop(const Run& run, const DeviceCodes& withdrawn) {
  struct Worst {
    std::string code;
    const CoreResult* result;
    double drop;
  };
  std::vector<Worst> per_device;
  for (const CoreResult& result : run.results) {
    std::optional<double> drop = segment_drop_percent(result);
    // A drop that is not a number is no drop.
    if (!drop || !(*drop >= DROP_MIN_PERCENT)) continue;
    std::string code = device_of_metric(result.core);
    // Devices whose generic findings are withdrawn are skipped before they can enter per_device.
    if (std::find(withdrawn.begin(), withdrawn.end(), code) != withdrawn.end()) continue;
    auto known = std::find_if(per_device.begin(), per_device.end(), [&](const Worst& w) { return w.code == code; });
    if (known == per_device.end()) {
      per_device.push_back({code, &result, *drop});
    } else if (*drop > known->drop) {
      known->result = &result;
      known->drop = *drop;
    }
  }
  std::vector<RankedFinding> found;
  for (const Worst& worst : per_device) {
    JsonValue::Object params;
    params["core"] = JsonValue::string(worst.result->core);
    params["drop_percent"] = rounded(worst.drop, 1);
    params["after_ms"] = after_ms(*worst.result);
    // The drop is the weight; per_device keeps the order in which devices were first seen.
    found.push_back(ranked_finding("throughput_drop", std::move(params), worst.drop, true, 1));
  }
  return found;
}

}  // namespace quorvalen
