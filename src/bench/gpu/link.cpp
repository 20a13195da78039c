/*
 * Builds the two gpu_link kernels. Each one copies a single buffer of link_copy_size bytes between
 * a host-mappable buffer and a device-only buffer, host to device or device to host, through a
 * build function handed to calibrate_and_assemble. Buffer creation runs inside an out-of-memory
 * error scope, so a failed allocation comes back as an error result rather than as an unusable
 * buffer.
 */
#include "bench/gpu/link.h"

#include <algorithm>
#include <cstring>

namespace quorvalen {
namespace {

constexpr uint64_t MIB = 1024 * 1024;

Ergebnis<KernBox> new_link_kernel(const LaborKarte& card, const GpuKernelRow& row, bool to_device) {
  QV_WERT(const uint64_t size, link_copy_size(card.limits));
  const gpu::Device& device = *card.device;
  // A map-read host buffer may be a copy source only where the device allows it.
  const bool readback = to_device && card.mappable_primary_buffers;
  // The variant name records which h2d source usage was chosen.
  std::string variant = to_device ? (readback ? "h2d_copy_readback" : "h2d_copy") : "d2h_copy";
  // The size argument is ignored, since the copy size is fixed per card. The lambda captures size,
  // device and variant by reference, so it must not be called after new_link_kernel returns.
  BuildAtSize build = [&](uint32_t) -> Ergebnis<SizedWork> {
    CopyWork work;
    work.size = size;
    device.push_error_scope(WGPUErrorFilter_OutOfMemory);
    if (to_device) {
      work.source = make_link_buffer(
          device, size, (readback ? WGPUBufferUsage_MapRead : WGPUBufferUsage_MapWrite) | WGPUBufferUsage_CopySrc);
      work.target = device.create_buffer("im-grafikspeicher", WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst, size);
    } else {
      work.source = make_link_buffer(device, size, WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst);
      work.target = device.create_buffer("im-hauptspeicher", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, size);
      // Only the d2h target can be mapped, which lets check_copy_target map it directly; the h2d
      // target is read through read_back_buffer.
      work.target_mappable = true;
    }
    if (auto error = device.pop_error_scope()) return fehler(*error);
    // The work per unit is the byte count, so the measured rate comes out in bytes per second.
    return SizedWork{std::move(work), static_cast<double>(size), variant};
  };
  CoreParams params;
  // In KiB: a 64 MiB copy gives 65536.
  params.working_set_kb = size / 1024;
  return calibrate_and_assemble(card, row, 1, 1, params, build);
}

}  // namespace

gpu::Buffer make_link_buffer(const gpu::Device& device, uint64_t size, WGPUBufferUsage usage) {
  // The size is cut to whole words. Word 0 holds 1.0, word 1 holds 1.25, word 1023 holds 256.75,
  // and word 1024 holds 1.0 again; every value is finite and nonzero, so any copied word passes
  // has_real_float.
  return device.create_filled_buffer("link", usage, size / 4 * 4, [](std::span<uint8_t> bytes) {
    for (uint64_t i = 0; i < bytes.size() / 4; ++i) {
      float value = static_cast<float>(i % 1024) * 0.25f + 1.0f;
      std::memcpy(bytes.data() + 4 * i, &value, 4);
    }
  });
}

Ergebnis<uint64_t> link_copy_size(const WGPULimits& limits) {
  // Examples: a 256 MiB maximum gives 64 MiB, a 32 MiB maximum gives 32 MiB, and 4 MiB gives the
  // error, which says that below 8 MB the driver's command submission would be measured rather
  // than the link.
  if (limits.maxBufferSize < 8 * MIB)
    return fehler("die Karte nimmt hoechstens " + std::to_string(limits.maxBufferSize / MIB) +
                  " MB in einen Puffer; unter 8 MB waere gemessen, wie schnell der Treiber einen Kopierbefehl absetzt, "
                  "nicht die Anbindung");
  // WebGPU copies whole 32-bit words only.
  return std::min<uint64_t>(limits.maxBufferSize, 64 * MIB) / 4 * 4;
}

Ergebnis<KernBox> new_link_h2d_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  return new_link_kernel(card, row, true);
}

Ergebnis<KernBox> new_link_d2h_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  return new_link_kernel(card, row, false);
}

}  // namespace quorvalen
