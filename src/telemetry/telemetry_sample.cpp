/*
 * Appends sampler rounds to a TelemetryStore and copies out the newest values. Both hold the
 * store's mutex, so a reader sees a round either whole or not at all.
 */
#include "telemetry/telemetry_sample.h"

namespace quorvalen {

std::atomic<int64_t> TELEMETRY_PROBE_CPU{-1};

// Series are found by a linear search on the name, and a new name adds its series at the end.
// Readings named A, B, then A in a later round leave two series: A with two samples, B with one.
void append_round(TelemetryStore& store, TelemetrySample cpu, std::vector<TelemetrySample> gpu) {
  std::lock_guard<std::mutex> guard(store.lock);
  store.cpu.push_back(std::move(cpu));
  for (TelemetrySample& reading : gpu) {
    std::string name = reading.device.value_or("");
    DeviceSeries* series = nullptr;
    for (DeviceSeries& existing : store.gpu) {
      if (existing.device == name) {
        series = &existing;
        break;
      }
    }
    if (series == nullptr) series = &store.gpu.emplace_back(DeviceSeries{name, {}});
    series->samples.push_back(std::move(reading));
  }
}

TelemetrySnapshot newest_samples(TelemetryStore& store) {
  std::lock_guard<std::mutex> guard(store.lock);
  TelemetrySnapshot snapshot;
  if (!store.cpu.empty()) snapshot.cpu = store.cpu.back();
  for (const DeviceSeries& series : store.gpu) {
    // Series without samples are left out of the snapshot.
    if (!series.samples.empty()) snapshot.gpu.emplace_back(series.device, series.samples.back());
  }
  return snapshot;
}

}  // namespace quorvalen
