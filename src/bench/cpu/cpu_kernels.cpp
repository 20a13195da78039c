/*
 * Lists the seven CPU kernels with their factories and looks them up by name. Zero-argument
 * factories are adapted to the row's signatures: ignoring_topology drops the topology,
 * one_per_thread builds one kernel per thread of the plan, and the integer kernel gets a seed per
 * thread.
 */
#include "bench/cpu/cpu_kernels.h"

#include <memory>

#include "bench/cpu/branch.h"
#include "bench/cpu/compress.h"
#include "bench/cpu/crypto.h"
#include "bench/cpu/fp_simd.h"
#include "bench/cpu/int_scalar.h"
#include "bench/cpu/memory_bandwidth.h"
#include "bench/cpu/memory_latency.h"
#include "bench/cpu/time_seed.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

// Threads that read the same clock value still get different seeds.
KernBox int_scalar_for_thread(uint64_t index) { return std::make_unique<IntScalarKern>(time_seed() ^ (index << 32)); }

template <KernBox (*FACTORY)()>
KernBox ignoring_topology(const CpuTopology&) {
  return FACTORY();
}

template <KernBox (*FACTORY)()>
KernBox one_per_thread(const ThreadPlan& plan) {
  // The lambda ignores the thread index, so every thread gets an identically built kernel.
  return new_multi_thread_kernel(plan, [](uint64_t) { return FACTORY(); });
}

KernBox int_scalar_nt(const ThreadPlan& plan) { return new_multi_thread_kernel(plan, int_scalar_for_thread); }

}  // namespace

const std::array<CpuKernelRow, 7> CPU_KERNELS = {{
    {"cpu_int_scalar", ignoring_topology<new_int_scalar_kernel>, int_scalar_nt},
    {"cpu_fp_simd", ignoring_topology<new_fp_simd_kernel>, one_per_thread<new_fp_simd_kernel>},
    {"cpu_branch", ignoring_topology<new_branch_kernel>, one_per_thread<new_branch_kernel>},
    {"cpu_crypto", ignoring_topology<new_crypto_kernel>, one_per_thread<new_crypto_kernel>},
    {"cpu_compress", ignoring_topology<new_compress_kernel>, one_per_thread<new_compress_kernel>},
    {"cpu_mem_bw", new_mem_bw_kernel, new_mem_bw_kernel_nt},
    {"cpu_mem_lat", new_mem_lat_kernel, new_mem_lat_kernel_nt},
}};

const CpuKernelRow& cpu_kernel_row(std::string_view name) {
  for (const CpuKernelRow& row : CPU_KERNELS) {
    if (row.name == name) return row;
  }
  // An unknown name ends the program instead of yielding an empty row.
  fatal_error("unbekannter CPU-Kern " + std::string(name));
}

ThreadKernelBuilder make_stage_kernel(const CpuKernelRow& row, const CpuTopology& topology) {
  if (row.name == "cpu_int_scalar") return int_scalar_for_thread;
  // The row is captured by reference, so it must outlive the builder, as entries of CPU_KERNELS
  // do; the topology is copied in.
  return [&row, topology](uint64_t) { return row.single_thread(topology); };
}

}  // namespace quorvalen
