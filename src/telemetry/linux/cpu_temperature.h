// The processor temperature from the kernel's hwmon drivers (coretemp, k10temp, zenpower).
#pragma once

#include <optional>
#include <string>

namespace quorvalen {

inline constexpr const char* HWMON_SYSFS_ROOT = "/sys/class/hwmon";

struct CpuTemperatureSensor {
  std::string input_path;  // the tempN_input file
  std::string label;       // driver name and sensor label, e.g. "k10temp Tctl"
};

// The package sensor of the first processor hwmon driver found, or nothing.
std::optional<CpuTemperatureSensor> find_cpu_temperature_sensor(const std::string& hwmon_root = HWMON_SYSFS_ROOT);

// Degrees C within 0..150, or nothing.
std::optional<double> read_cpu_temperature(const CpuTemperatureSensor& sensor);

}  // namespace quorvalen
