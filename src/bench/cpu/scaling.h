// The scaling curve: cpu_fp_simd on 1, 2, 4, ... threads up to all processors the run may use, bound to
// processors in a fixed order (cores before their second threads, faster classes first, the core
// holding processor 0 last), or unbound with the reason when binding cannot be trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/cpu/thread_plan.h"
#include "bench/geruest.h"
#include "run_record/results.h"
#include "sysinfo/cpu_topology.h"
#include "util/log_line.h"

namespace quorvalen {

// 1, then doubling while below n, then n itself.
std::vector<uint64_t> scaling_thread_counts(uint64_t n);

struct ProcessorOrder {
  std::vector<PlannedProcessor> processors;  // one per logical processor, in binding order
  std::string text;                          // e.g. "kerne-dann-smt,abwechselnd,alle:8k16t"
};

// Nothing when the topology has no groups or a group without any core mask.
std::optional<ProcessorOrder> scaling_processor_order(const CpuTopology& topology);

// The curve, or nothing when no stage gave a value. Logs through `log`.
std::optional<Scaling> measure_scaling(const Geruest& geruest, uint64_t max_threads, const LogCallback& log,
                                       const CpuTopology& topology);

}  // namespace quorvalen
