/*
 * Describes each of the four compute kernels as a ComputeShape and builds them all through one
 * path. build_compute_row checks the card, works out workgroup count, thread count and data size,
 * and then hands calibrate_and_assemble a builder. That builder makes the kernel at any size s
 * from the shape's uniform, work and variant functions. The memory kernels take their data size
 * from the card limits; the atomic kernel uses a fixed buffer.
 */
#include "bench/gpu/compute_kernels.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace quorvalen {
namespace {

constexpr uint64_t MIB = 1024 * 1024;

// What differs between the four compute kernels.
struct ComputeShape {
  std::string_view shader;
  uint32_t storage_buffers;
  // Upper bound on the workgroups dispatched, applied after the card's own per-dimension limit.
  uint32_t group_cap;
  bool memory;              // reads a data buffer of the card-sized D bytes
  uint64_t fixed_data = 0;  // otherwise a data buffer of this size (0: none)
  // full and minimum bound the per-dispatch size the calibration may choose between.
  uint32_t full;
  uint32_t minimum;
  // P, work per dispatch and variant for size s, T threads and D data bytes.
  std::function<UniformP(uint32_t s, uint64_t threads, uint64_t data)> uniform;
  std::function<double(uint32_t s, uint64_t threads, uint64_t data)> work;
  std::function<std::string(uint32_t s)> variant;
};

Ergebnis<KernBox> build_compute_row(const LaborKarte& card, const GpuKernelRow& row, const ComputeShape& shape) {
  QV_VERSUCHE(check_compute_card(card, shape.storage_buffers));
  // The card limit is raised to at least 1 before the cap, so a reported 0 still gives one group;
  // e.g. limit 65535 with cap 1024 gives 1024.
  const uint32_t groups = std::min(std::max(card.limits.maxComputeWorkgroupsPerDimension, 1u), shape.group_cap);
  // Total invocations per dispatch, the factor in the work formulas.
  const uint64_t threads = static_cast<uint64_t>(card.workgroup_size) * groups;
  uint64_t data = shape.fixed_data;
  if (shape.memory) {
    QV_WERT(data, memory_kernel_data_size(card.limits));
  }
  CoreParams params;
  params.threads = static_cast<uint32_t>(threads);
  // Only the memory kernels report a working set, in whole KiB.
  if (shape.memory) params.working_set_kb = data / 1024;
  BuildAtSize build = [&](uint32_t s) -> Ergebnis<SizedWork> {
    QV_WERT(ComputeKernel kernel, build_compute_kernel(*card.device, card.workgroup_size, kernel_text(shape.shader),
                                                       groups, shape.uniform(s, threads, data), data));
    return SizedWork{std::move(kernel), shape.work(s, threads, data), shape.variant(s)};
  };
  return calibrate_and_assemble(card, row, shape.full, shape.minimum, params, build);
}

}  // namespace

Status check_compute_card(const LaborKarte& card, uint32_t storage_buffers) {
  if ((card.capability_flags & CAPABILITY_COMPUTE_SHADERS) == 0) return fehler("die Karte meldet keine Rechen-Shader");
  if (card.limits.maxStorageBuffersPerShaderStage < storage_buffers)
    return fehler("der Kern braucht " + std::to_string(storage_buffers) +
                  " Speicherpuffer je Stufe, die Karte bietet " +
                  std::to_string(card.limits.maxStorageBuffersPerShaderStage));
  return {};
}

Ergebnis<uint64_t> memory_kernel_data_size(const WGPULimits& limits) {
  const uint64_t bound = std::min(limits.maxStorageBufferBindingSize, limits.maxBufferSize);
  // E.g. a 200 MiB bound gives 128 MiB and a 100 MiB bound gives 64 MiB. A 60 MiB bound rounds to
  // 32 MiB and is refused, with 60 in the message.
  const uint64_t data = std::bit_floor(std::min<uint64_t>(bound, 256 * MIB));
  if (data < 64 * MIB)
    return fehler("die Karte bindet hoechstens " + std::to_string(bound / MIB) +
                  " MB an einen Speicherpuffer; unter 64 MB waere gemessen, wie schnell ihr Cache ist, und nicht ihr "
                  "Speicher");
  return data;
}

// Work counts 16 per thread and repetition, matching the discovery probe's 8 FMAs at two
// operations each. The size runs from 4096 down to at least 64.
Ergebnis<KernBox> new_fp32_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  ComputeShape shape{"shaders/gpu_fp32.wgsl",
                     1,
                     1024,
                     false,
                     0,
                     4096,
                     64,
                     [](uint32_t s, uint64_t, uint64_t) {
                       // k: the next float above 1.0, so the chains neither settle nor overflow.
                       return UniformP{{s, 0, 0, 0}, {std::bit_cast<float>(0x3F800001u), 0.5f, 1.0f, 0.0f}};
                     },
                     [](uint32_t s, uint64_t threads, uint64_t) { return static_cast<double>(s) * threads * 16; },
                     [](uint32_t s) { return "fma8x" + std::to_string(s); }};
  return build_compute_row(card, row, shape);
}

// full and minimum are both 1, so the calibration cannot shrink this kernel. data/16 is the count
// of 16-byte elements, and the work is the whole data size in bytes per dispatch.
Ergebnis<KernBox> new_mem_linear_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  ComputeShape shape{"shaders/gpu_mem_linear.wgsl",
                     2,
                     512,
                     true,
                     0,
                     1,
                     1,
                     [](uint32_t, uint64_t threads, uint64_t data) {
                       return UniformP{{0, static_cast<uint32_t>(data / 16), 0, static_cast<uint32_t>(threads)}, {}};
                     },
                     [](uint32_t, uint64_t, uint64_t data) { return static_cast<double>(data); },
                     [](uint32_t) { return std::string("linear_vec4"); }};
  return build_compute_row(card, row, shape);
}

// Work counts 16 bytes per thread and repetition; the size runs from 256 down to 16.
Ergebnis<KernBox> new_mem_scattered_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  ComputeShape shape{"shaders/gpu_mem_scattered.wgsl",
                     2,
                     512,
                     true,
                     0,
                     256,
                     16,
                     [](uint32_t s, uint64_t, uint64_t data) {
                       uint32_t n = static_cast<uint32_t>(data / 16);
                       // data is a power of two of at least 64 MiB, so n is a power of two and n −
                       // 1 has all its low bits set.
                       return UniformP{{s, n, n - 1, 0}, {}};
                     },
                     [](uint32_t s, uint64_t threads, uint64_t) { return static_cast<double>(s) * threads * 16; },
                     [](uint32_t s) { return "scattered" + std::to_string(s); }};
  return build_compute_row(card, row, shape);
}

// The 16384-byte fixed buffer holds 4096 u32 values, matching the 4096 and 4095 in P and the
// variant name. Work counts one add per thread and repetition.
Ergebnis<KernBox> new_atomic_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  // clang-format off
  ComputeShape shape{"shaders/gpu_atomic.wgsl", 2, 512, false, 16384, 256, 16,
                   [](uint32_t s, uint64_t, uint64_t) { return UniformP{{s, 4096, 4095, 0}, {}}; },
                   [](uint32_t s, uint64_t threads, uint64_t) { return static_cast<double>(s) * threads; },
                   [](uint32_t s) { return "add_u32_4096x" + std::to_string(s); }};
  // clang-format on
  return build_compute_row(card, row, shape);
}

}  // namespace quorvalen
