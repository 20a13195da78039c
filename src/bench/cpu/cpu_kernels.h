// The seven CPU kernels in measuring order, each with its single- and multi-thread factory.
// A factory that returns nothing means the kernel cannot run on this machine.
#pragma once

#include <array>
#include <string_view>

#include "bench/cpu/multi_thread_kern.h"
#include "bench/cpu/thread_plan.h"
#include "bench/kern.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

struct CpuKernelRow {
  std::string_view name;
  // Built on the calling thread; the topology sizes the memory kernels' buffers.
  KernBox (*single_thread)(const CpuTopology& topology);
  KernBox (*multi_thread)(const ThreadPlan& plan);
};

extern const std::array<CpuKernelRow, 7> CPU_KERNELS;

const CpuKernelRow& cpu_kernel_row(std::string_view name);

// What one thread of a scaling stage measures: for the integer row a kernel seeded with
// time_seed() XOR (index << 32), for any other row the row's single-thread kernel.
ThreadKernelBuilder make_stage_kernel(const CpuKernelRow& row, const CpuTopology& topology);

}  // namespace quorvalen
