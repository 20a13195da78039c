/*
 * Submits one kernel's work (a render pass of repeated draws, compute dispatches, or
 * buffer-to-buffer copies) as a single command buffer and blocks until the device is idle, then
 * reads data back to prove the work produced something. submit_kernel_work and check_kernel_output
 * both branch on which alternative the KernelWork variant holds. Compute and copy output passes
 * when some word is a finite, nonzero float; raster output passes when the top row has a pixel
 * with nonzero colour.
 */
#include "bench/gpu/kernel_work.h"

#include <cmath>
#include <cstring>

#include "plattform/webgpu/bau.h"

namespace quorvalen {
namespace {

// Four bytes per RGBA pixel; this serves both as the copy's bytesPerRow and as the size of the
// readback buffer, so exactly one row fits.
constexpr uint64_t ROW_BYTES = RASTER_WIDTH * 4;

// Clearing to opaque black before drawing is what lets has_drawn_pixel tell drawn pixels from
// untouched ones. All `count` draws share one pass and one command buffer.
void submit_render(const RasterKernel& kernel, const gpu::Device& device, uint32_t count) {
  gpu::CommandEncoder encoder = device.create_encoder();
  const WGPURenderPassColorAttachment attachment = cleared_attachment(kernel.target_view.get(), {0.0, 0.0, 0.0, 1.0});
  WGPURenderPassDescriptor descriptor{};
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  gpu::RenderPass pass(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor));
  wgpu().wgpuRenderPassEncoderSetPipeline(pass.get(), kernel.pipeline.get());
  wgpu().wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, kernel.bind_group.get(), 0, nullptr);
  // Repeating the draw inside the same pass scales the work without adding clears or submissions;
  // each draw is kernel.vertices vertices and one instance.
  for (uint32_t i = 0; i < count; ++i) wgpu().wgpuRenderPassEncoderDraw(pass.get(), kernel.vertices, 1, 0, 0);
  wgpu().wgpuRenderPassEncoderEnd(pass.get());
  device.submit(gpu::finish(encoder));
  // Because of this wait, a caller that times the call times finished GPU work; the link probe
  // times submit_copy_work the same way.
  device.wait_idle();
}

}  // namespace

// Every copy starts at offset 0 in both buffers and moves the whole work.size, so repeats rewrite
// the same target bytes.
void submit_copy_work(const CopyWork& work, const LaborKarte& card, uint32_t count) {
  const gpu::Device& device = *card.device;
  gpu::CommandEncoder encoder = device.create_encoder();
  for (uint32_t i = 0; i < count; ++i)
    wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), work.source.get(), 0, work.target.get(), 0, work.size);
  device.submit(gpu::finish(encoder));
  device.wait_idle();
}

std::optional<std::vector<uint8_t>> read_target_row(const RasterKernel& kernel, const gpu::Device& device) {
  gpu::Buffer row = device.create_buffer("bildzeile", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, ROW_BYTES);
  gpu::CommandEncoder encoder = device.create_encoder();
  WGPUTexelCopyTextureInfo source{};
  source.texture = kernel.target.get();
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  // With rowsPerImage 1 and an extent of height 1 (origin left at zero), only the first texel row
  // is copied.
  destination.layout.bytesPerRow = ROW_BYTES;
  destination.layout.rowsPerImage = 1;
  destination.buffer = row.get();
  WGPUExtent3D size{RASTER_WIDTH, 1, 1};
  wgpu().wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
  device.submit(gpu::finish(encoder));
  return device.read_mapped(row.get(), 0, ROW_BYTES);
}

// Walks whole 4-byte words, so 1 to 3 trailing bytes are ignored. An all-zero buffer gives false,
// and NaN or infinity words do not count; the link fill, whose first word is 1.0f, gives true.
bool has_real_float(std::span<const uint8_t> bytes) {
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    if (std::isfinite(value) && value != 0.0f) return true;
  }
  return false;
}

// Bytes 0 to 2 of each pixel are tested and byte 3 (alpha) is skipped.
bool has_drawn_pixel(std::span<const uint8_t> rgba) {
  for (size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    if (rgba[at] != 0 || rgba[at + 1] != 0 || rgba[at + 2] != 0) return true;
  }
  return false;
}

void submit_kernel_work(const KernelWork& work, const LaborKarte& card, uint32_t count) {
  const gpu::Device& device = *card.device;
  if (auto* render = std::get_if<RasterKernel>(&work)) submit_render(*render, device, count);
  else if (auto* compute = std::get_if<ComputeKernel>(&work)) dispatch_kernel(*compute, device, count);
  else submit_copy_work(std::get<CopyWork>(work), card, count);
}

// A mappable target (the d2h case) is mapped directly; otherwise the bytes come through
// read_back_buffer.
bool check_copy_target(const CopyWork& work, const LaborKarte& card) {
  const gpu::Device& device = *card.device;
  if (work.target_mappable) {
    // The min keeps the mapped range inside a buffer that is smaller than the readback limit.
    auto bytes = device.read_mapped(work.target.get(), 0, std::min<uint64_t>(READ_BACK_LIMIT, work.size));
    return bytes && has_real_float(*bytes);
  }
  return has_real_float(read_back_buffer(device, work.target.get(), READ_BACK_LIMIT));
}

// Raster work is judged by its top row, compute work by its whole aus buffer, and copies by their
// target.
bool check_kernel_output(const KernelWork& work, const LaborKarte& card) {
  if (auto* render = std::get_if<RasterKernel>(&work)) {
    auto row = read_target_row(*render, *card.device);
    return row && has_drawn_pixel(*row);
  }
  if (auto* compute = std::get_if<ComputeKernel>(&work))
    return has_real_float(read_back_buffer(*card.device, compute->aus.get(), compute->aus_size));
  return check_copy_target(std::get<CopyWork>(work), card);
}

}  // namespace quorvalen
