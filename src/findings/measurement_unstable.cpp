/*
 * Reports unstable measurements, at most one per device: the unstable result with the widest
 * relative range. Devices in the withdrawn list are skipped, because a more specific finding
 * already explains them. For drives, the finding also states when temperature or foreign traffic
 * can be ruled out as a cause, using the drive's load temperature, warning threshold and I/O
 * counters. The kernel's table limits for spread are added so the report can compare them with the
 * measured values.
 */
#include <algorithm>

#include "bench/core_label.h"
#include "bench/device_codes.h"
#include "findings/rules.h"
#include "findings/tables.h"

namespace quorvalen {
namespace {

// A drive this far below its warning threshold was not slowed by temperature.
inline constexpr std::int64_t TEMP_RULED_OUT_MARGIN_C = 10;
// Foreign traffic below this share of the client's own cannot explain the spread.
inline constexpr double FOREIGN_RULED_OUT_SHARE = 0.01;

// Matches by the same code that device_of_metric gives for drives; a card or CPU code finds no
// drive and gives null.
const Storage* drive_with_code(const Run& run, const std::string& code) {
  const std::vector<Storage>& drives = run.hardware.storage;
  for (std::size_t p = 0; p < drives.size(); ++p) {
    if (drive_code(p, drives[p].is_system) == code) return &drives[p];
  }
  return nullptr;
}

JsonValue limit_percent(const std::string& kernel_key, const char* field) {
  std::optional<double> limit = kernel_limit(kernel_key, field);
  // A kernel or field without a table limit is reported as null.
  return limit ? percent_one_decimal(*limit) : JsonValue::null();
}

}  // namespace

std::vector<RankedFinding> check_measurement_unstable(const Run& run, const DeviceCodes& withdrawn) {
  std::vector<std::pair<std::string, const CoreResult*>> per_device;
  for (const CoreResult& result : run.results) {
    if (result.stable) continue;
    std::string code = device_of_metric(result.core);
    if (std::find(withdrawn.begin(), withdrawn.end(), code) != withdrawn.end()) continue;
    auto known =
        std::find_if(per_device.begin(), per_device.end(), [&](const auto& entry) { return entry.first == code; });
    if (known == per_device.end()) {
      per_device.emplace_back(code, &result);
    } else if (result.range_rel > known->second->range_rel) {
      known->second = &result;
    }
  }
  std::vector<RankedFinding> found;
  for (const auto& [code, result] : per_device) {
    const Storage* drive = drive_with_code(run, code);
    bool temp_ruled_out = drive && drive->temp_load_c && drive->temp_warn_c &&
                          *drive->temp_warn_c >= *drive->temp_load_c + TEMP_RULED_OUT_MARGIN_C;
    bool foreign_ruled_out =
        drive && drive->foreign_mb && drive->io_mb && *drive->io_mb != 0 &&
        static_cast<double>(*drive->io_mb) * FOREIGN_RULED_OUT_SHARE > static_cast<double>(*drive->foreign_mb);
    std::string kernel_key = split_core_label(result->core).first;
    JsonValue::Object params;
    params["core"] = JsonValue::string(result->core);
    params["repeats"] = JsonValue::unsigned_number(result->repeats);
    params["mad_percent"] = percent_one_decimal(result->mad_rel);
    params["range_percent"] = percent_one_decimal(result->range_rel);
    params["mad_max_percent"] = limit_percent(kernel_key, "mad_max");
    params["range_max_percent"] = limit_percent(kernel_key, "range_max");
    // Each pair of excluded values appears together or stays null together, following its own
    // ruled-out flag.
    params["excluded_temp_c"] = temp_ruled_out ? JsonValue::signed_number(*drive->temp_load_c) : JsonValue::null();
    params["excluded_temp_warn_c"] = temp_ruled_out ? JsonValue::signed_number(*drive->temp_warn_c) : JsonValue::null();
    params["excluded_foreign_mb"] =
        foreign_ruled_out ? JsonValue::unsigned_number(*drive->foreign_mb) : JsonValue::null();
    params["excluded_own_mb"] = foreign_ruled_out ? JsonValue::unsigned_number(*drive->io_mb) : JsonValue::null();
    found.push_back(ranked_finding("measurement_unstable", std::move(params), result->range_rel * 100.0, true, 2));
  }
  return found;
}

}  // namespace quorvalen
