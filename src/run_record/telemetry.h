// The sensor summary of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

// Every point is optional, so a series can carry only some of start, mid, end, min, max and limit.
struct Series {
  std::optional<double> start;
  std::optional<double> mid;
  std::optional<double> end;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> limit;

  bool operator==(const Series&) const = default;
};

struct ThrottleReason {
  std::string code;
  std::uint32_t samples = 0;

  bool operator==(const ThrottleReason&) const = default;
};

struct TelemetrySource {
  std::optional<std::string> device;
  // Set by assign_gpu_sources only when the device name matches exactly one card; otherwise it
  // stays as read.
  std::optional<std::uint32_t> gpu_index;
  std::optional<std::string> source;
  std::optional<Series> clock_mhz;
  std::optional<Series> clock_measured_mhz;
  std::optional<Series> temp_c;
  std::optional<Series> power_w;
  std::optional<double> temp_threshold_c;
  std::optional<std::uint32_t> seconds_above_temp_threshold;
  std::vector<ThrottleReason> throttle_reasons;
  // Kept in memory for the overclock summary only; never written to or read from JSON.
  std::optional<std::uint32_t> rated_clock_mhz;
  // A positive offset alone makes gpu_clock_check report the source as over spec, whatever clock
  // was observed.
  std::optional<std::int32_t> clock_offset_mhz;

  bool operator==(const TelemetrySource&) const = default;
};

struct Telemetry {
  std::optional<TelemetrySource> cpu;
  std::vector<TelemetrySource> gpu;
  // Receives the coverage codes from add_coverage_codes, each appended only when not already
  // present.
  std::vector<std::string> available;
  std::uint32_t samples = 0;
  bool incomplete = false;

  bool operator==(const Telemetry&) const = default;
};

}  // namespace quorvalen
