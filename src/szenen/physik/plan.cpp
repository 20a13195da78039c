/*
 * Builds the processor plan for the physics pool from the detected topology and the processors the
 * process may run on. plan_physics_threads narrows the topology, sorts its clusters and turns each
 * into a PlanClass whose processors list every core's first hardware thread before any second one.
 * flatten_plan then joins the classes into one worker list: one thread per core across all classes
 * first, the remaining threads after. When no cluster is left, the allowed processors form a
 * single class.
 */
#include "szenen/physik/plan.h"

#include <algorithm>
#include <bit>

#include "plattform/affinity.h"

namespace quorvalen {
namespace {

std::vector<uint64_t> set_bits(uint64_t mask) {
  std::vector<uint64_t> bits;
  // Clearing the lowest set bit on each pass yields bit indices in ascending order: 0b1010 gives
  // 1, then 3.
  for (; mask != 0; mask &= mask - 1) bits.push_back(static_cast<uint64_t>(std::countr_zero(mask)));
  return bits;
}

PlanClass plan_class(const CoreGroup& cluster, uint64_t index) {
  std::vector<uint64_t> core_masks = cluster.cores;
  // Without per-core masks, every processor of the cluster counts as its own core.
  if (core_masks.empty()) {
    for (uint64_t bit : set_bits(cluster.mask)) core_masks.push_back(uint64_t{1} << bit);
  }
  struct Ranked {
    uint64_t rank;
    uint64_t processor;
  };
  std::vector<Ranked> ranked;
  for (uint64_t core : core_masks) {
    std::vector<uint64_t> bits = set_bits(core);
    // Rank is a processor's place within its core, so the sort below lists all first threads, then
    // all second threads. Example: cores 0b0011 and 0b1100 give the order 0, 2, 1, 3.
    for (uint64_t k = 0; k < bits.size(); ++k) ranked.push_back({k, bits[k]});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.processor < b.processor;
  });
  PlanClass result;
  result.name = cluster.name;
  result.index = index;
  result.l3_bytes = cluster.l3_kb.value_or(0) * 1024;
  // Never 0, matching the field's default.
  result.cores = std::max<uint64_t>(core_masks.size(), 1);
  for (const Ranked& r : ranked) result.processors.push_back({cluster.group, static_cast<uint32_t>(r.processor)});
  return result;
}

}  // namespace

std::vector<PlanClass> plan_physics_threads(const CpuTopology& topology, const std::vector<uint32_t>& allowed) {
  CpuTopology kept = narrow_cpu_topology(topology, allowed);
  if (kept.empty()) {
    PlanClass only;
    only.name = topology.empty() ? "alle" : topology.front().name;
    // Global processor numbers split into group cpu / 64 and number cpu % 64.
    for (uint32_t cpu : allowed) only.processors.push_back({static_cast<uint16_t>(cpu / 64), cpu % 64});
    // With no allowed processor, group 0 number 0 is used, so the result is never empty.
    if (only.processors.empty()) only.processors.push_back({0, 0});
    // cores equals the processor count, so flatten_plan takes all of them in its first pass.
    only.cores = only.processors.size();
    return {only};
  }
  // Larger L3 first, then lower group, then the cluster's lowest processor; the stable sort keeps
  // the topology's order for full ties.
  std::stable_sort(kept.begin(), kept.end(), [](const CoreGroup& a, const CoreGroup& b) {
    const uint64_t la = a.l3_kb.value_or(0);
    const uint64_t lb = b.l3_kb.value_or(0);
    if (la != lb) return la > lb;
    if (a.group != b.group) return a.group < b.group;
    return std::countr_zero(a.mask) < std::countr_zero(b.mask);
  });
  std::vector<PlanClass> classes;
  for (uint64_t i = 0; i < kept.size(); ++i) classes.push_back(plan_class(kept[i], i));
  return classes;
}

WorkerPlan flatten_plan(const std::vector<PlanClass>& classes) {
  WorkerPlan plan;
  for (const PlanClass& c : classes) {
    // Example: classes A and B, each with 4 processors over 2 cores, give A0 A1 B0 B1, then A2 A3
    // B2 B3.
    const uint64_t first = std::min<uint64_t>(c.processors.size(), c.cores);
    plan.insert(plan.end(), c.processors.begin(), c.processors.begin() + static_cast<std::ptrdiff_t>(first));
  }
  for (const PlanClass& c : classes) {
    if (c.cores < c.processors.size()) {
      plan.insert(plan.end(), c.processors.begin() + static_cast<std::ptrdiff_t>(c.cores), c.processors.end());
    }
  }
  return plan;
}

std::vector<PlanClass> plan_physics_threads() {
  return plan_physics_threads(detect_cpu_topology(), allowed_processors());
}

WorkerPlan plan_pool_workers() { return flatten_plan(plan_physics_threads()); }

}  // namespace quorvalen
