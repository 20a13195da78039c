// One reading of one device in one sampler round, and the shared store of all readings.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvalen {

// (value key, marker): "fehlt" (entry point missing), "leer" (no value), a return code in
// decimal, or "nicht_in_" and the source name.
using MissingValue = std::pair<std::string, std::string>;

struct TelemetrySample {
  std::optional<double> clock_mhz;
  std::optional<double> clock_measured_mhz;  // processor only: the clock probe
  std::optional<double> temp_c;
  std::optional<double> power_w;
  std::optional<double> power_limit_w;
  std::optional<double> temp_threshold_c;
  std::optional<double> max_clock_mhz;
  std::vector<std::string> throttle;  // each reason name once
  std::vector<MissingValue> missing;
  std::optional<std::string> device;
  std::optional<int32_t> clock_offset_mhz;
  std::optional<std::string> source;
  std::optional<std::string> vendor;
};

struct DeviceSeries {
  std::string device;
  std::vector<TelemetrySample> samples;  // round order
};

// Shared between the sampler, the run flow and the crash guard's snapshot; the lock is held
// only to append one round or to read.
struct TelemetryStore {
  std::mutex lock;
  std::vector<TelemetrySample> cpu;  // one per round
  std::vector<DeviceSeries> gpu;     // in order of first appearance
};

// Appends one round; a GPU reading joins the series whose name equals its device name byte
// for byte (no name counts as the empty name).
void append_round(TelemetryStore& store, TelemetrySample cpu, std::vector<TelemetrySample> gpu);

// Newest sample of the processor and of each card series, for the crash guard.
struct TelemetrySnapshot {
  std::optional<TelemetrySample> cpu;
  std::vector<std::pair<std::string, TelemetrySample>> gpu;
};
TelemetrySnapshot newest_samples(TelemetryStore& store);

// The processor the CPU part is measuring: group in the high 32 bits, number within the group
// in the low 32 bits; any negative value means no single-thread kernel runs.
extern std::atomic<int64_t> TELEMETRY_PROBE_CPU;

inline int64_t probe_cpu_word(uint16_t group, uint32_t number) {
  return (static_cast<int64_t>(group) << 32) | static_cast<int64_t>(number);
}

}  // namespace quorvalen
