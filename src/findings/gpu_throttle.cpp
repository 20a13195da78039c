/*
 * Reports GPU throttling for each card that has telemetry and a large enough throughput drop in
 * its results. For each telemetry source the card's largest drop is found; then a thermal cause is
 * tested first and a power cause second, so a card gets at most one of the two findings. Each
 * finding is paired with the card's device code, which the engine uses to withdraw the card from
 * generic findings.
 */
#include <algorithm>

#include "bench/device_codes.h"
#include "findings/rules.h"
#include "findings/thresholds.h"

namespace quorvalen {
namespace {

// Gives the first reason whose code equals either name, keeping the source's order; null when none
// matches.
const ThrottleReason* first_reason(const TelemetrySource& source, const char* a, const char* b) {
  auto found = std::find_if(source.throttle_reasons.begin(), source.throttle_reasons.end(),
                            [&](const ThrottleReason& r) { return r.code == a || r.code == b; });
  return found == source.throttle_reasons.end() ? nullptr : &*found;
}

// The largest drop among the card's results, absent when none has one.
std::optional<double> largest_drop(const Run& run, const std::string& code) {
  std::optional<double> largest;
  for (const CoreResult& result : run.results) {
    // Only results whose metric belongs to this card count; results without a drop are skipped.
    if (device_of_metric(result.core) != code) continue;
    std::optional<double> drop = segment_drop_percent(result);
    if (drop && (!largest || *drop > *largest)) largest = drop;
  }
  return largest;
}

std::optional<double> series_value(const std::optional<Series>& series, std::optional<double> Series::*field) {
  // Reads one optional field through the member pointer; an absent series gives nothing, the same
  // as an absent field.
  return series ? (*series).*field : std::nullopt;
}

void add_sample_counts(JsonValue::Object& params, const ThrottleReason* reason, std::uint32_t samples) {
  // Both counts go null together when the reason is unknown or no samples were taken, so a count
  // never stands beside a zero total.
  bool counted = reason != nullptr && samples != 0;
  params["throttle_samples"] = counted ? JsonValue::unsigned_number(reason->samples) : JsonValue::null();
  params["samples"] = counted ? JsonValue::unsigned_number(samples) : JsonValue::null();
}

}  // namespace

std::vector<std::pair<RankedFinding, std::string>> check_gpu_throttle(const Run& run) {
  std::vector<std::pair<RankedFinding, std::string>> found;
  const std::vector<Gpu>& cards = run.hardware.gpu;
  for (const TelemetrySource& source : run.telemetry.gpu) {
    if (!source.gpu_index) continue;
    std::string code = gpu_device_code(cards, *source.gpu_index);
    // A card without a device code, or a run without results, cannot show a drop and is skipped.
    if (code.empty() || run.results.empty()) continue;
    std::optional<double> drop = largest_drop(run, code);
    // Written as a negated comparison so a NaN drop is skipped too.
    if (!drop || !(*drop >= DROP_MIN_PERCENT)) continue;

    // The index may lie outside the card list; the device parameter is then built without a model.
    const Gpu* card = *source.gpu_index < cards.size() ? &cards[*source.gpu_index] : nullptr;
    JsonValue::Object params;
    params["device"] = device_parameter(card ? card->model : std::nullopt, "gpu");
    params["drop_percent"] = rounded(*drop, 1);

    const ThrottleReason* thermal = first_reason(source, "hw_slowdown", "thermal");
    std::optional<double> temp = series_value(source.temp_c, &Series::max);
    const std::optional<double>& threshold = source.temp_threshold_c;
    bool temp_known = temp && threshold;
    // Hot only when both the maximum temperature and the threshold are known and the maximum is
    // within HOT_MARGIN_C of the threshold.
    bool hot = temp_known && *temp + HOT_MARGIN_C >= *threshold;
    if (hot || thermal) {
      params["temp_c"] = temp_known ? JsonValue::float_number(*temp) : JsonValue::null();
      params["temp_threshold_c"] = temp_known ? JsonValue::float_number(*threshold) : JsonValue::null();
      add_sample_counts(params, thermal, run.telemetry.samples);
      found.emplace_back(ranked_finding("gpu_thermal_throttle", std::move(params), *drop, true, 1), code);
      // Thermal wins: a card found hot or with a thermal reason gets no power finding.
      continue;
    }

    const ThrottleReason* power = first_reason(source, "power_limit", "current_limit");
    std::optional<double> draw = series_value(source.power_w, &Series::max);
    std::optional<double> limit = series_value(source.power_w, &Series::limit);
    bool power_known = draw && limit;
    // The limit must be positive, so an unset limit of 0 never counts as reached. Example: 300 W
    // drawn with a 300 W limit is at the limit.
    bool at_limit = power_known && *limit > 0.0 && *draw >= *limit;
    if (at_limit || power) {
      params["power_w"] = power_known ? JsonValue::float_number(*draw) : JsonValue::null();
      params["limit_w"] = power_known ? JsonValue::float_number(*limit) : JsonValue::null();
      add_sample_counts(params, power, run.telemetry.samples);
      found.emplace_back(ranked_finding("gpu_power_limit", std::move(params), *drop, true, 1), code);
    }
  }
  return found;
}

}  // namespace quorvalen
