// The CPU part of a run: background load, warm-up, the seven kernels on one bound thread per
// core group and on all threads, the scaling curve, and the memory-bandwidth plausibility check.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "bench/geruest.h"
#include "run_record/run.h"
#include "sysinfo/cpu_topology.h"
#include "util/log_line.h"

namespace quorvalen {

// Measures into the run: results, bench_cores, background_load, scaling, workload hash. With
// single_thread_only (--only cpu-1t) no multi-thread kernels and no curve. Returns at once
// when STOP_REQUESTED is set at a check point. All threads it starts are joined.
void run_cpu_part(Run& run, const Geruest& geruest, bool single_thread_only, const LogCallback& log);

// The machine the part measures: its topology (read afresh at each use), its processor count
// and the processors the process may run on. The part measures on those alone.
struct CpuMachine {
  std::function<CpuTopology()> topology;
  uint32_t logical_processors = 1;
  std::vector<uint32_t> allowed;  // global numbers (group × 64 + number), ascending; never empty
};

// This machine, as the calling thread's affinity (a container's CPU set included) lets it be used.
CpuMachine this_machine();

void run_cpu_part_on(const CpuMachine& machine, Run& run, const Geruest& geruest, bool single_thread_only,
                     const LogCallback& log);

// Share of computing power other programs take: 1 − all_threads / (single × processors),
// clamped to 0..1; 0 when there is no reference.
double background_load(double single_rate, double all_threads_rate, uint64_t processors);

// Steps of the processor panel and the memory panel.
std::pair<uint64_t, uint64_t> planned_step_counts(uint64_t core_groups, uint64_t processors, bool all_kernels);

// Removes cpu_mem_bw results whose median is above what the memory bus can carry (they measured
// a cache), with a log line and a dropped-core note each.
void drop_implausible_bandwidth(Run& run, const LogCallback& log);

}  // namespace quorvalen
