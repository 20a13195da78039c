// Which logical processors the physics threads use and in which order: the processor
// topology's clusters, largest L3 first, each listing the first hardware thread of every core
// before any second one; the worker plan takes one thread of every core of every class before
// the second threads. Only processors the process may run on (its affinity, which a
// container's CPU set narrows) are planned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sysinfo/cpu_topology.h"
#include "szenen/physik/pool.h"

namespace quorvalen {

struct PlanClass {
  std::string name;
  std::vector<WorkerSlot> processors;  // fill order
  uint64_t index = 0;                  // place in the sorted order
  uint64_t l3_bytes = 0;               // 0 when not reported
  uint64_t cores = 1;
};

// This machine's classes; never empty.
std::vector<PlanClass> plan_physics_threads();
// This machine's worker plan; never empty.
WorkerPlan plan_pool_workers();

// The classes for a topology and the processors the process may run on (global numbers).
std::vector<PlanClass> plan_physics_threads(const CpuTopology& topology, const std::vector<uint32_t>& allowed);
// Every class's first `cores` processors in class order, then the rest of each class.
WorkerPlan flatten_plan(const std::vector<PlanClass>& classes);

}  // namespace quorvalen
