// gpu_link: copies between a buffer the host can map and one in graphics memory, host to
// device (h2d) and device to host (d2h).
#pragma once

#include <cstdint>

#include "bench/gpu/gpu_kern.h"

namespace quorvalen {

// The buffer "link" of that size (whole 32-bit words), mapped at creation and filled with
// floats (i mod 1024) × 0.25 + 1, then unmapped.
gpu::Buffer make_link_buffer(const gpu::Device& device, uint64_t size, WGPUBufferUsage usage);

// Bytes one copy moves: min(max_buffer_size, 64 MiB) cut to whole words, or the reason why
// the card's largest buffer is below 8 MiB.
Ergebnis<uint64_t> link_copy_size(const WGPULimits& limits);

Ergebnis<KernBox> new_link_h2d_kernel(const LaborKarte& card, const GpuKernelRow& row);
Ergebnis<KernBox> new_link_d2h_kernel(const LaborKarte& card, const GpuKernelRow& row);

}  // namespace quorvalen
