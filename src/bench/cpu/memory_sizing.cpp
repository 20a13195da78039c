/*
 * Turns L3 cache sizes into buffer sizes for the memory kernels. memory_buffer_plan or
 * group_shares gives one share per cache group that holds threads, and bandwidth_bytes or
 * latency_bytes scales those shares by MEMORY_CACHE_FACTOR. All products saturate at the uint64_t
 * maximum instead of wrapping.
 */
#include "bench/cpu/memory_sizing.h"

#include <algorithm>
#include <limits>

#include "bench/geruest.h"

namespace quorvalen {
namespace {

constexpr uint64_t SATURATED = std::numeric_limits<uint64_t>::max();

uint64_t saturating_multiply(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? SATURATED : product;
}

// A zero divisor counts as 1; e.g. 10 and 4 give 3.
uint64_t divide_rounding_up(uint64_t value, uint64_t divisor) {
  divisor = std::max<uint64_t>(divisor, 1);
  return value / divisor + (value % divisor != 0 ? 1 : 0);
}

// The L3 bytes a buffer is sized from; none under the test measuring time, so that the buffers
// take their minimum sizes.
uint64_t sizing_l3_bytes(uint64_t l3_bytes) { return test_measuring_time_set() ? 0 : l3_bytes; }

// Every share counts as at least one thread and the total is at least 1, so callers can divide by
// it.
uint64_t total_threads(const std::vector<BufferShare>& shares) {
  uint64_t total = 0;
  for (const BufferShare& share : shares) total += std::max<uint64_t>(share.threads, 1);
  return std::max<uint64_t>(total, 1);
}

}  // namespace

std::vector<BufferShare> memory_buffer_plan(uint64_t threads, const CpuTopology& topology) {
  if (topology.empty()) return {};
  if (threads <= 1) {
    uint64_t largest_kb = 0;
    for (const CoreGroup& group : topology) largest_kb = std::max(largest_kb, group.l3_kb.value_or(0));
    // One share with the largest L3 of any group; groups without an L3 size count as 0.
    return {{sizing_l3_bytes(saturating_multiply(largest_kb, 1024)), 1}};
  }
  return group_shares(plan_thread_placement(threads, topology).groups);
}

std::vector<BufferShare> group_shares(const std::vector<PlanGroup>& groups) {
  std::vector<BufferShare> shares;
  for (const PlanGroup& group : groups) {
    if (group.threads != 0) shares.push_back({sizing_l3_bytes(group.l3_bytes), group.threads});
  }
  return shares;
}

uint64_t bandwidth_bytes(const std::vector<BufferShare>& shares) {
  uint64_t per_thread = 0;
  for (const BufferShare& share : shares) {
    // Every thread gets the largest per-thread size any group needs: four times its L3 over its
    // threads, rounded up. E.g. 32 MiB over 8 threads and 16 MiB over 2 give max(16, 32) = 32 MiB,
    // times 10 threads = 320 MiB.
    per_thread = std::max(per_thread,
                          divide_rounding_up(saturating_multiply(MEMORY_CACHE_FACTOR, share.l3_bytes), share.threads));
  }
  return saturating_multiply(per_thread, total_threads(shares));
}

uint64_t latency_bytes(const std::vector<BufferShare>& shares) {
  uint64_t all = total_threads(shares);
  uint64_t total = 0;
  for (const BufferShare& share : shares) {
    uint64_t scaled = saturating_multiply(saturating_multiply(MEMORY_CACHE_FACTOR, share.l3_bytes), all);
    // The chain must be so long that each group's share of it, by its share of all threads, covers
    // four times its L3. With the groups above: 4·32·10/8 = 160 MiB and 4·16·10/2 = 320 MiB, so
    // 320 MiB.
    total = std::max(total, divide_rounding_up(scaled, share.threads));
  }
  return total;
}

}  // namespace quorvalen
