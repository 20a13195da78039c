// The processor layout as /sys/devices/system/cpu describes it, in the shape the topology
// and the system scan use: physical cores, L3 caches and the preference list of logical
// processors. Linux numbers processors globally; we split them into groups of 64
// (group = cpu / 64, number = cpu % 64) so masks fit one 64-bit word.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorvalen {

struct PhysicalCore {
  std::uint64_t mask = 0;  // the core's processors within its group
  std::uint32_t first_processor = 0;
  std::uint16_t group = 0;
  std::uint8_t efficiency_class = 0;     // higher is faster
  std::uint32_t logical_processors = 0;  // all of the core's processors, whatever their group
};

struct L3Cache {
  std::uint64_t mask = 0;
  std::uint16_t group = 0;
  std::uint64_t size_bytes = 0;
};

struct CpuSetEntry {
  std::uint16_t group = 0;
  std::uint32_t number = 0;
  std::uint8_t efficiency_class = 0;
  std::uint32_t scheduling_class = 0;  // CPPC highest performance; higher is preferred
};

struct CpuLayout {
  std::vector<PhysicalCore> cores;  // discovery order: by lowest processor
  std::vector<L3Cache> caches;
  std::vector<CpuSetEntry> cpu_sets;
  std::uint32_t online_processors = 0;
};

// Reads <root>/sys/devices/system/cpu (and the hybrid PMU lists below <root>/sys/devices).
CpuLayout read_cpu_layout(const std::filesystem::path& root);

}  // namespace quorvalen
