// The processor clock as the kernel's cpufreq driver reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvalen {

inline constexpr const char* CPU_SYSFS_ROOT = "/sys/devices/system/cpu";

struct CpuFreqReading {
  double current_mhz = 0;  // scaling_cur_freq
  double max_mhz = 0;      // base_frequency where the driver has it, else cpuinfo_max_freq
  double limit_mhz = 0;    // scaling_max_freq, the policy's ceiling
};

// Reading of the given logical processor, or of the processor with the highest current
// clock (the later one on a tie) when none is given or it does not exist. Nothing when the
// chosen processor reports no current clock.
std::optional<CpuFreqReading> read_cpu_mhz_cpufreq(std::optional<uint32_t> cpu,
                                                   const std::string& cpu_root = CPU_SYSFS_ROOT);

}  // namespace quorvalen
