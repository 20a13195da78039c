/*
 * Reads one logical processor's cpufreq sysfs files and turns their kHz values into MHz.
 * read_cpu_mhz_cpufreq first counts processors from the cpuN folders, then reads either the
 * requested processor or scans them all and keeps the highest current clock.
 */
#include "telemetry/linux/cpufreq.h"

#include <filesystem>
#include <vector>

#include "telemetry/linux/sysfs_value.h"

namespace quorvalen {
namespace {

// A missing, unreadable, non-numeric or non-positive value gives 0, which callers treat as
// unknown. For example, 3600000 kHz gives 3600.0 MHz.
double mhz_of(const std::string& path) {
  auto khz = read_sysfs_number(path).value;
  return khz && *khz > 0 ? static_cast<double>(*khz) / 1000.0 : 0.0;
}

CpuFreqReading read_one(const std::string& cpu_root, uint32_t cpu) {
  std::string dir = cpu_root + "/cpu" + std::to_string(cpu) + "/cpufreq/";
  CpuFreqReading r;
  r.current_mhz = mhz_of(dir + "scaling_cur_freq");
  r.max_mhz = mhz_of(dir + "base_frequency");
  if (r.max_mhz == 0) r.max_mhz = mhz_of(dir + "cpuinfo_max_freq");
  r.limit_mhz = mhz_of(dir + "scaling_max_freq");
  return r;
}

// Logical processors are numbered without gaps up to the highest cpuN folder.
uint32_t processor_count(const std::string& cpu_root) {
  uint32_t count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(cpu_root, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0) continue;
    if (name.find_first_not_of("0123456789", 3) != std::string::npos) continue;
    count = std::max<uint32_t>(count, static_cast<uint32_t>(std::stoul(name.substr(3))) + 1);
  }
  return std::max<uint32_t>(count, 1);
}

}  // namespace

std::optional<CpuFreqReading> read_cpu_mhz_cpufreq(std::optional<uint32_t> cpu, const std::string& cpu_root) {
  uint32_t n = processor_count(cpu_root);
  CpuFreqReading chosen;
  // A processor number at or beyond the count falls back to the scan below. For example, 12 with
  // only cpu0..cpu7 present is scanned.
  if (cpu && *cpu < n) {
    chosen = read_one(cpu_root, *cpu);
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      CpuFreqReading r = read_one(cpu_root, i);
      // Processor 0 always seeds the choice, and >= lets a later processor win a tie.
      if (i == 0 || r.current_mhz >= chosen.current_mhz) chosen = r;
    }
  }
  if (chosen.current_mhz <= 0) return std::nullopt;
  return chosen;
}

}  // namespace quorvalen
