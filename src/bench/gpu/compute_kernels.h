// The four compute kernels of the GPU part: gpu_fp32 fma, gpu_mem linear and scattered,
// gpu_atomic add. Each factory checks the card, builds, proves and calibrates its kernel.
#pragma once

#include <cstdint>

#include "bench/gpu/gpu_kern.h"

namespace quorvalen {

Ergebnis<KernBox> new_fp32_kernel(const LaborKarte& card, const GpuKernelRow& row);
Ergebnis<KernBox> new_mem_linear_kernel(const LaborKarte& card, const GpuKernelRow& row);
Ergebnis<KernBox> new_mem_scattered_kernel(const LaborKarte& card, const GpuKernelRow& row);
Ergebnis<KernBox> new_atomic_kernel(const LaborKarte& card, const GpuKernelRow& row);

// The data size of the memory kernels: min(binding size, buffer size, 256 MiB) rounded down
// to a power of two, or the reason why it is below 64 MiB.
Ergebnis<uint64_t> memory_kernel_data_size(const WGPULimits& limits);

// The checks every compute kernel makes first: compute shaders and enough storage buffers.
Status check_compute_card(const LaborKarte& card, uint32_t storage_buffers);

}  // namespace quorvalen
