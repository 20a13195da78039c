// The processor as a short list of core groups (cores sharing efficiency class, processor
// group and L3 cache), used to pin measuring threads. Called afresh by each user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/linux/cpu_sysfs.h"

namespace quorvalen {

struct CoreGroup {
  std::string name;  // "alle", "p-kerne", "e-kerne", "lpe-kerne", "klasse{n}" or "ccd{n}"
  std::optional<std::uint64_t> l3_kb;
  std::vector<std::uint64_t> cores;   // one mask per physical core, by lowest set bit
  std::optional<std::uint32_t> rank;  // the lead processor's place in the preference order
  std::uint64_t mask = 0;
  std::uint32_t lead_processor = 0;  // number within `group`
  std::uint16_t group = 0;           // processor group: cpu / 64
  std::uint8_t efficiency_class = 0;
};

// Discovery order; empty when no physical core is known.
using CpuTopology = std::vector<CoreGroup>;

// This machine's topology, from /sys/devices/system/cpu.
CpuTopology detect_cpu_topology();

// The same from a fixture tree laid out like the live root folder.
CpuTopology detect_cpu_topology(const std::filesystem::path& root);

// The grouping, naming and lead choice over already read facts.
CpuTopology build_cpu_topology(const std::vector<PhysicalCore>& cores, const std::vector<L3Cache>& caches,
                               const std::vector<CpuSetEntry>& cpu_sets);

// The topology cut down to the processors the process may run on (global numbers, group × 64 +
// number): groups keep their names, cores keep only their allowed processors, and a group with
// none drops out. A lead that is not allowed gives way to the group's first allowed core (not
// processor 0 while another exists); its rank is then unknown.
CpuTopology narrow_cpu_topology(const CpuTopology& topology, const std::vector<std::uint32_t>& allowed);

}  // namespace quorvalen
