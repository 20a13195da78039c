// Where the threads of a multi-thread CPU kernel run, and pinning a thread to its slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plattform/affinity.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

struct PlannedProcessor {
  uint16_t group = 0;
  uint32_t number = 0;  // within the group
};

struct PlanGroup {
  std::string name;
  uint64_t l3_bytes = 0;  // 0 when the group has no L3 size
  uint64_t threads = 0;
};

inline constexpr const char* PLAN_NOT_PLACED = "nicht-vorgesehen";

struct ThreadPlan {
  std::vector<std::optional<PlannedProcessor>> processors;  // one slot per thread; empty: not placed
  std::vector<PlanGroup> groups;
  std::string reason;  // why threads are not placed
};

// N threads (at least one slot) spread over the core groups, largest L3 first; no thread is
// placed ("nicht-vorgesehen"), so multi-thread kernels run unbound.
ThreadPlan plan_thread_placement(uint64_t threads, const CpuTopology& topology);

// Pins the calling thread to its slot. An empty slot stays unpinned and counts nothing; a
// refused pin adds one to `refusals` (when given) and the thread runs where it is.
std::optional<AffinityGuard> pin_to_slot(const std::optional<PlannedProcessor>& slot, std::atomic<uint64_t>* refusals);

// The variant text of a multi-thread kernel: the inner variant unchanged when the plan places no
// thread by design and nothing was refused, else "{inner}@{placement}[,verweigert={n}]".
std::optional<std::string> placement_variant(const ThreadPlan& plan, const std::optional<std::string>& inner,
                                             uint64_t refusals);

}  // namespace quorvalen
