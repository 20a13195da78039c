/*
 * Derives the storage findings from the finished run, one candidate per qualifying drive. Thermal
 * throttle pairs a hot drive with the worst raw throughput drop among results whose metric maps to
 * that drive's device code. Foreign load compares other traffic with the client's own. Nearly full
 * looks only at the fill level. Each weight orders candidates within their rank.
 */
#include "bench/device_codes.h"
#include "findings/rules.h"
#include "findings/thresholds.h"

namespace quorvalen {
namespace {

// Foreign traffic of at least this share of the client's own traffic is reported.
inline constexpr double FOREIGN_RATIO_MIN = 0.1;
// Fill must be strictly above this percent to be reported.
inline constexpr std::uint32_t FILL_MAX_PERCENT = 90;

}  // namespace

bool is_hot_drive(const Storage& drive) {
  // The load temperature is widened to 64 bits before the margin is added. Example: load 66 °C,
  // warning 70 °C gives 66 + 5 = 71 ≥ 70, so the drive counts as hot. A drive that was not tested,
  // or lacks either reading, is never hot.
  return drive.tested && drive.temp_load_c && drive.temp_warn_c &&
         static_cast<std::int64_t>(*drive.temp_load_c) + HOT_MARGIN_C >= *drive.temp_warn_c;
}

std::vector<RankedFinding> check_storage_thermal_throttle(const Run& run) {
  std::vector<RankedFinding> found;
  for (std::size_t p = 0; p < run.hardware.storage.size(); ++p) {
    const Storage& drive = run.hardware.storage[p];
    if (!is_hot_drive(drive) || run.results.empty()) continue;
    // The code comes from the drive's position in the storage list and whether it is the system
    // drive, so `p` must index run.hardware.storage.
    std::string code = drive_code(p, drive.is_system);
    // The counting quantum does not apply: a hot drive that slows down is the finding.
    std::optional<double> drop;
    for (const CoreResult& result : run.results) {
      if (device_of_metric(result.core) != code) continue;
      std::optional<double> d = raw_segment_drop_percent(result);
      // The largest drop among this drive's results is kept; results with no usable drop are
      // skipped.
      if (d && (!drop || *d > *drop)) drop = d;
    }
    // Written as !(>=) so that a NaN drop is rejected as well.
    if (!drop || !(*drop >= DROP_MIN_PERCENT)) continue;
    JsonValue::Object params;
    params["device"] = device_parameter(drive.model, "storage");
    params["temp_load_c"] = JsonValue::signed_number(*drive.temp_load_c);
    params["temp_warn_c"] = JsonValue::signed_number(*drive.temp_warn_c);
    params["temp_idle_c"] = optional_signed(drive.temp_c);
    params["drop_percent"] = rounded(*drop, 1);
    // The drop itself is the weight, so hotter slowdowns rank higher within rank 1.
    found.push_back(ranked_finding("storage_thermal_throttle", std::move(params), *drop, true, 1));
  }
  return found;
}

std::vector<RankedFinding> check_storage_foreign_load(const Run& run) {
  std::vector<RankedFinding> found;
  for (const Storage& drive : run.hardware.storage) {
    if (!drive.tested || !drive.foreign_mb || !drive.io_mb) continue;
    double weight = 100.0;
    JsonValue foreign_percent;
    // With no own traffic, any foreign traffic is reported with weight 100 and a null
    // foreign_percent, because no ratio exists. Zero against zero is skipped.
    if (*drive.io_mb == 0) {
      if (*drive.foreign_mb == 0) continue;
    } else {
      double ratio = static_cast<double>(*drive.foreign_mb) / static_cast<double>(*drive.io_mb);
      // Example: 50 MB foreign against 400 MB own gives a ratio of 0.125, a weight of 12.5 and
      // 12.5 percent.
      if (ratio < FOREIGN_RATIO_MIN) continue;
      weight = ratio * 100.0;
      foreign_percent = percent_one_decimal(ratio);
    }
    JsonValue::Object params;
    params["device"] = device_parameter(drive.model, "storage");
    params["foreign_mb"] = JsonValue::unsigned_number(*drive.foreign_mb);
    params["own_mb"] = JsonValue::unsigned_number(*drive.io_mb);
    params["foreign_percent"] = std::move(foreign_percent);
    found.push_back(ranked_finding("storage_foreign_load", std::move(params), weight, true, 0));
  }
  return found;
}

std::vector<RankedFinding> check_storage_nearly_full(const Run& run) {
  std::vector<RankedFinding> found;
  for (const Storage& drive : run.hardware.storage) {
    // Removable drives and drives without a fill reading are skipped.
    if (drive.removable || !drive.fill_percent || *drive.fill_percent <= FILL_MAX_PERCENT) continue;
    JsonValue::Object params;
    params["fill_percent"] = JsonValue::unsigned_number(*drive.fill_percent);
    params["device"] = device_parameter(drive.model, "storage");
    params["threshold_percent"] = JsonValue::unsigned_number(FILL_MAX_PERCENT);
    // Weight is the excess over the limit, e.g. 97 percent gives 7.
    double weight = static_cast<double>(*drive.fill_percent) - FILL_MAX_PERCENT;
    found.push_back(ranked_finding("storage_nearly_full", std::move(params), weight, true, 1));
  }
  return found;
}

}  // namespace quorvalen
