/*
 * Finds and reads a CPU temperature sensor under hwmon. The driver preference list is the outer
 * loop and the sorted hwmon entries the inner one, so a coretemp directory beats any k10temp
 * directory. Inside the first directory whose name file matches, the labelled inputs are tried by
 * prefix, then temp1_input. read_cpu_temperature converts millidegrees to Celsius and keeps only
 * values from 0 to 150.
 */
#include "telemetry/linux/cpu_temperature.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "telemetry/linux/sysfs_value.h"

namespace quorvalen {
namespace {

struct DriverPreference {
  const char* driver;
  std::array<const char*, 2> label_prefixes;  // tried in order; the first match wins
};

// Tdie is the real die temperature; Tctl may carry a fan-control offset on some models.
constexpr std::array<DriverPreference, 3> CPU_DRIVERS{{
    {"coretemp", {"Package id", nullptr}},
    {"k10temp", {"Tdie", "Tctl"}},
    {"zenpower", {"Tdie", "Tctl"}},
}};

// The error_code turns a missing root into an empty list instead of an exception. Sorting fixes
// the order as lexicographic, so hwmon10 comes before hwmon2.
std::vector<std::filesystem::path> sorted_entries(const std::string& root) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::optional<CpuTemperatureSensor> labelled_input(const std::filesystem::path& dir, const DriverPreference& driver) {
  for (const char* prefix : driver.label_prefixes) {
    if (prefix == nullptr) continue;
    // Prefixes form the outer loop, so a Tdie input at any index beats a Tctl input.
    for (int k = 1; k <= 64; ++k) {
      std::string base = (dir / ("temp" + std::to_string(k))).string();
      auto label = read_sysfs_text(base + "_label");
      // The label must begin with the prefix, and a label without its input file is skipped.
      if (!label || label->rfind(prefix, 0) != 0) continue;
      if (!sysfs_exists(base + "_input")) continue;
      return CpuTemperatureSensor{base + "_input", std::string(driver.driver) + " " + *label};
    }
  }
  // When no label matches, or the driver has no prefixes, temp1_input is used under the label
  // "temp1".
  std::string first = (dir / "temp1_input").string();
  if (sysfs_exists(first)) return CpuTemperatureSensor{first, std::string(driver.driver) + " temp1"};
  return std::nullopt;
}

}  // namespace

std::optional<CpuTemperatureSensor> find_cpu_temperature_sensor(const std::string& hwmon_root) {
  auto entries = sorted_entries(hwmon_root);
  for (const DriverPreference& driver : CPU_DRIVERS) {
    for (const auto& dir : entries) {
      if (read_sysfs_text((dir / "name").string()) != driver.driver) continue;
      if (auto sensor = labelled_input(dir, driver)) return sensor;
    }
  }
  return std::nullopt;
}

std::optional<double> read_cpu_temperature(const CpuTemperatureSensor& sensor) {
  auto milli = read_sysfs_number(sensor.input_path).value;
  if (!milli) return std::nullopt;
  double celsius = static_cast<double>(*milli) / 1000.0;
  // For example, 45500 becomes 45.5 °C, and anything below 0 or above 150 gives nothing.
  if (celsius < 0 || celsius > 150) return std::nullopt;
  return celsius;
}

}  // namespace quorvalen
