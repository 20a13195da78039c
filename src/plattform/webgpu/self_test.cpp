/*
 * Runs a fixed compute job and a fixed draw on the given device and compares what the GPU wrote
 * back against known values, so a device that accepts commands but computes or draws wrongly is
 * refused. Both checks take their WGSL from one embedded shader file and run under a single
 * validation error scope, and the draw only runs once the compute check passed. Each check builds
 * its own resources, records one command buffer, submits it and reads a mappable copy back.
 */
#include <cmath>
#include <cstring>

#include "plattform/embedded.h"
#include "plattform/webgpu/bau.h"
#include "plattform/webgpu/gpu.h"

namespace quorvalen::gpu {
namespace {

// Number of floats the compute check expects; the storage and readback buffers are each VALUES * 4
// = 256 bytes.
constexpr uint32_t VALUES = 64;
// 64 texels of 4 bytes: one row of exactly the 256 bytes a texture copy needs per row.
constexpr uint32_t PIXELS = 64;

// Expects the entry point rechne to write 2i + 1 into float i of the buffer at binding 0 of group
// 0, e.g. 1, 3, 5 for i = 0, 1, 2. The result goes through a second buffer because WebGPU allows
// MapRead only together with CopyDst.
Status compute_known_buffer(const Device& device, std::string_view code) {
  ShaderModule module = device.create_wgsl_module("selbsttest", code);
  ComputePipeline pipeline = device.create_compute_pipeline("selbsttest", module, "rechne");
  Buffer out = device.create_buffer("selbsttest-aus", WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, VALUES * 4);
  Buffer read = device.create_buffer("selbsttest-lesen", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, VALUES * 4);
  // The layout is taken from the pipeline, so it follows whatever bindings the shader declares at
  // group 0.
  BindGroupLayout layout(wgpu().wgpuComputePipelineGetBindGroupLayout(pipeline.get(), 0));
  BindGroup group = device.create_buffer_bind_group("selbsttest", layout.get(), {{0, out.get()}});

  CommandEncoder encoder = device.create_encoder();
  WGPUComputePassDescriptor pass_descriptor{};
  ComputePass pass(wgpu().wgpuCommandEncoderBeginComputePass(encoder.get(), &pass_descriptor));
  wgpu().wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpu().wgpuComputePassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  // Only one workgroup is dispatched, so the shader's workgroup must cover all 64 values for the
  // check to pass.
  wgpu().wgpuComputePassEncoderDispatchWorkgroups(pass.get(), 1, 1, 1);
  wgpu().wgpuComputePassEncoderEnd(pass.get());
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), out.get(), 0, read.get(), 0, VALUES * 4);
  device.submit(finish(encoder));
  // The queue's work-done future is how every measurement waits; it must complete.
  if (!device.wait_idle()) return fehler("die Warteschlange meldet ihre Arbeit nicht als erledigt");

  auto bytes = device.read_mapped(read.get(), 0, VALUES * 4);
  if (!bytes) return fehler("das Rechenergebnis liess sich nicht lesen");
  for (uint32_t i = 0; i < VALUES; ++i) {
    float value;
    std::memcpy(&value, bytes->data() + 4 * i, 4);
    // Exact comparison is sound here: 2i + 1 for i below 64 is an integer under 128 and is
    // represented exactly in a float.
    if (value != static_cast<float>(i) * 2.0f + 1.0f)
      return fehler("das Rechenergebnis stimmt nicht (Stelle " + std::to_string(i) + ")");
  }
  return {};
}

// Draws three vertices with the shader's vs and fs into a 64 by 1 RGBA8 texture cleared to opaque
// black, copies that row into a mappable buffer and checks only the first texel.
Status render_known_pixel(const Device& device, std::string_view code) {
  ShaderModule module = device.create_wgsl_module("selbsttest", code);
  Texture texture = make_texture(device.get(), "selbsttest-ziel", PIXELS, 1, WGPUTextureFormat_RGBA8Unorm,
                                 WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  TextureView target = default_view(texture);
  RenderPipeline pipeline = make_full_picture_pipeline(device.get(), "selbsttest", nullptr, module.get(), "vs", "fs",
                                                       WGPUTextureFormat_RGBA8Unorm);

  Buffer read = device.create_buffer("selbsttest-bild", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, PIXELS * 4);
  CommandEncoder encoder = device.create_encoder();
  const WGPURenderPassColorAttachment attachment = cleared_attachment(target.get(), {0.0, 0.0, 0.0, 1.0});
  WGPURenderPassDescriptor pass_descriptor{};
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &attachment;
  RenderPass pass(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
  wgpu().wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpu().wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpu().wgpuRenderPassEncoderEnd(pass.get());
  WGPUTexelCopyTextureInfo source{};
  source.texture = texture.get();
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  destination.layout.bytesPerRow = PIXELS * 4;
  destination.layout.rowsPerImage = 1;
  destination.buffer = read.get();
  WGPUExtent3D size{PIXELS, 1, 1};
  wgpu().wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &size);
  device.submit(finish(encoder));

  auto bytes = device.read_mapped(read.get(), 0, PIXELS * 4);
  if (!bytes) return fehler("das Bild liess sich nicht lesen");
  // 1.0, 0.5, 0.25, 1.0 in 8-bit unorm; 0.5 and 0.25 may round either way.
  const uint8_t* p = bytes->data();
  // Worked numbers: 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75, hence two accepted values for each
  // of these channels.
  bool right = p[0] == 255 && (p[1] == 127 || p[1] == 128) && (p[2] == 63 || p[2] == 64) && p[3] == 255;
  if (!right) return fehler("das gezeichnete Pixel stimmt nicht");
  return {};
}

}  // namespace

// A validation error caught by the scope is returned first, as it explains either check's failure;
// otherwise the compute status, then the render status.
Status run_self_test(const Device& device) {
  auto code = embedded_file("shaders/webgpu_selbsttest.wgsl");
  if (!code) return fehler("der Selbsttest-Shader fehlt im Programm");
  // Pushed before both checks and popped before any return below, so the scope stack stays
  // balanced whichever check fails.
  device.push_error_scope(WGPUErrorFilter_Validation);
  Status computed = compute_known_buffer(device, *code);
  // When the compute check fails the draw is skipped and rendered stays an empty Status, which is
  // never returned because the compute error comes first.
  Status rendered = computed.ok() ? render_known_pixel(device, *code) : Status();
  if (auto error = device.pop_error_scope()) return fehler("die GPU-Schnittstelle meldet: " + *error);
  QV_VERSUCHE(computed);
  return rendered;
}

}  // namespace quorvalen::gpu
