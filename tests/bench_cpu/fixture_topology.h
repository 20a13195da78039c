// Small processor topologies for the CPU part's tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sysinfo/cpu_topology.h"

namespace quorvalen {

inline CoreGroup fixture_group(std::string name, std::vector<uint64_t> cores, std::optional<uint64_t> l3_kb = std::nullopt,
                               uint16_t group = 0, uint8_t efficiency_class = 0) {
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

}  // namespace quorvalen
