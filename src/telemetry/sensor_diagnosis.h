// The graphics part of the sensor check: what the vendor sources delivered when opened, one
// live reading per card, and the reason behind every missing value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "telemetry/linux/cpu_temperature.h"
#include "telemetry/vendor_libs.h"

namespace quorvalen {

// Lines without line ends. amd_card: the detection found an AMD graphics adapter.
std::vector<std::string> print_telemetry_diagnosis(const GpuVendorLibs& libs, bool amd_card,
                                                   const std::optional<CpuTemperatureSensor>& cpu_sensor,
                                                   const VendorSources& sources = {});

// "{:.0} MHz", "{:.0} Grad", "{:.0} W"; "-" when absent.
std::string whole_with_unit(std::optional<double> value, const char* unit);

}  // namespace quorvalen
