// Small processor topologies for the CPU part's tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plattform/affinity.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

inline CoreGroup fixture_group(std::string name, std::vector<uint64_t> cores,
                               std::optional<uint64_t> l3_kb = std::nullopt, uint16_t group = 0,
                               uint8_t efficiency_class = 0) {
  CoreGroup g;
  g.name = std::move(name);
  g.l3_kb = l3_kb;
  g.cores = cores;
  for (uint64_t mask : cores) g.mask |= mask;
  g.group = group;
  g.efficiency_class = efficiency_class;
  g.lead_processor = cores.empty() ? 0 : static_cast<uint32_t>(__builtin_ctzll(cores.back()));
  return g;
}

// Two processors this process may run on, as the fixture group "alle" (one core each). Tests
// that really pin threads take these, so a CPU limit (a container's CPU set) never refuses
// the pins. Nothing when fewer than two are allowed in one group.
inline std::optional<CoreGroup> allowed_pair_group() {
  const std::vector<uint32_t> cpus = allowed_processors();
  if (cpus.size() < 2 || cpus[0] / 64 != cpus[1] / 64) return std::nullopt;
  return fixture_group("alle", {uint64_t{1} << (cpus[0] % 64), uint64_t{1} << (cpus[1] % 64)}, std::nullopt,
                       static_cast<uint16_t>(cpus[0] / 64));
}

}  // namespace quorvalen
