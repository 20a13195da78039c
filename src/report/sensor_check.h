// The console sensor check (--telemetrie): which sensors this machine offers, whether pinning
// the clock probe works, and ten seconds of idle readings summarised like a run's telemetry.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "plattform/ergebnis.h"
#include "run_record/hardware.h"
#include "run_record/telemetry.h"
#include "telemetry/clock_probe.h"

namespace quorvalen {

// Prints the whole check to standard output; always succeeds.
Status run_sensor_check();

// "{start} -> {end} {unit}  (min {min}, max {max})", whole numbers, "-" when absent.
std::string format_series_row(const Series& series, const std::string& unit);

// The "Telemetrie (" section (when there are samples) and the processor note.
std::string format_sensor_summary(const Telemetry& telemetry);

// Keeps the target processor busy until stop is set.
void run_target_load(const std::atomic<bool>& stop, ProbeTarget target);

// The line about graphics cards without a connected sensor source (Intel), or nothing.
std::optional<std::string> unconnected_vendor_line(const std::vector<Gpu>& gpus);

// Whether the detection found an AMD graphics adapter (vendor "amd", or "radeon"/"amd" in its name).
bool has_amd_card(const std::vector<Gpu>& gpus);

}  // namespace quorvalen
