// Sizing the memory kernels' buffers from the L3 caches, and their shared limits: each thread's
// share of a buffer is four times its share of its group's L3, so the buffers reach past the caches.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/cpu/thread_plan.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

inline constexpr uint64_t MEMORY_CACHE_FACTOR = 4;
inline constexpr uint64_t BANDWIDTH_ARRAY_MIN_BYTES = 134217728;  // 128 MiB
inline constexpr uint64_t LATENCY_CHAIN_MIN_BYTES = 268435456;    // 256 MiB
inline constexpr uint64_t MEMORY_MAX_BYTES = 8589934592ULL;       // 8 GiB for all buffers

// Both memory kernels accept a wider spread of their repetitions than the compute kernels.
inline constexpr double MEMORY_MAD_MAX = 0.08;
inline constexpr double MEMORY_RANGE_MAX = 0.12;

struct BufferShare {
  uint64_t l3_bytes = 0;
  uint64_t threads = 0;
};

// One thread: the largest L3 of the topology; more: the plan's groups that receive threads.
std::vector<BufferShare> memory_buffer_plan(uint64_t threads, const CpuTopology& topology);

// The groups of a plan that receive threads, in plan order.
std::vector<BufferShare> group_shares(const std::vector<PlanGroup>& groups);

// Bytes of each bandwidth array and of the latency chain, before the minimum sizes.
uint64_t bandwidth_bytes(const std::vector<BufferShare>& shares);
uint64_t latency_bytes(const std::vector<BufferShare>& shares);

}  // namespace quorvalen
