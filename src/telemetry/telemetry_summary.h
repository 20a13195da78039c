// Turns the sampler's readings into the run record's telemetry summary.
#pragma once

#include <optional>
#include <vector>

#include "run_record/telemetry.h"
#include "telemetry/telemetry_sample.h"

namespace quorvalen {

// start, mid (the value in the middle in time, not a median), end, min and max of the samples
// that have the quantity; nothing when none has it. No limit.
std::optional<Series> series_of(const std::vector<TelemetrySample>& samples,
                                std::optional<double> TelemetrySample::*quantity);

// One device's source; gpu_index stays absent.
TelemetrySource summarize_samples(const std::vector<TelemetrySample>& samples);

// The whole summary; incomplete unless the sampler thread was joined.
Telemetry summarize_telemetry(const std::vector<TelemetrySample>& cpu, const std::vector<DeviceSeries>& gpu,
                              bool sampler_joined);

}  // namespace quorvalen
