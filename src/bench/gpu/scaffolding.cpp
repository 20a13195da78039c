/*
 * Turns embedded WGSL text into compute kernels. Placeholders are filled first. build_compute then
 * creates the shader, pipeline, output and uniform buffers and bind group 0 inside error scopes,
 * and build_compute_kernel adds an optional data buffer filled with daten_pattern. dispatch_kernel
 * runs a kernel and waits for the queue, and read_back_buffer copies a prefix of a buffer into a
 * mappable one for checking.
 */
#include "bench/gpu/scaffolding.h"

#include <algorithm>
#include <cstring>

#include "plattform/embedded.h"

namespace quorvalen {

std::string fill_placeholder(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  size_t from = 0;
  // Searching resumes after each match in the source text, so a value that itself contains the
  // placeholder is not replaced again: "a{T}b{T}" with 16 becomes "a16b16".
  for (size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    out.append(text.substr(from, at - from));
    out.append(value);
    from = at + placeholder.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string fill_workgroup_size(std::string_view text, uint32_t workgroup_size) {
  return fill_placeholder(text, "{WORKGROUP}", std::to_string(workgroup_size));
}

std::string_view kernel_text(std::string_view path) { return embedded_file(path).value_or(std::string_view()); }

// Example: i = 1025 gives 1 × 0.25 + 1.0 = 1.25; the pattern repeats every 1024 floats.
float daten_pattern(uint64_t i) { return static_cast<float>(i & 1023) * 0.25f + 1.0f; }

gpu::Buffer make_uniform_buffer(const gpu::Device& device, const UniformP& p) {
  return device.create_filled_buffer("par", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, 32,
                                     [&](std::span<uint8_t> bytes) {
                                       // Bytes 0 to 15 take the four words and bytes 16 to 31 the
                                       // four floats, copied in the host's byte order.
                                       std::memcpy(bytes.data(), p.words.data(), 16);
                                       std::memcpy(bytes.data() + 16, p.floats.data(), 16);
                                     });
}

Ergebnis<ComputeKernel> build_compute(const gpu::Device& device, ComputeBuild build) {
  // Out-of-memory is pushed first so it is popped last, and every creation step below falls inside
  // both scopes.
  device.push_error_scope(WGPUErrorFilter_OutOfMemory);
  device.push_error_scope(WGPUErrorFilter_Validation);
  ComputeKernel kernel;
  gpu::ShaderModule module = device.create_wgsl_module(build.label, build.code);
  kernel.pipeline = device.create_compute_pipeline(build.label, module, "main");
  kernel.aus_size = build.aus_size;
  kernel.aus = device.create_buffer("aus", WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, kernel.aus_size);
  kernel.par = make_uniform_buffer(device, build.p);
  std::vector<std::pair<uint32_t, WGPUBuffer>> entries = {{0, kernel.aus.get()}, {1, kernel.par.get()}};
  // The data buffer joins as binding 2 only when given, and the kernel keeps a share of it so it
  // outlives the build.
  if (build.daten) entries.push_back({2, build.daten->get()});
  kernel.daten = std::move(build.daten);
  gpu::BindGroupLayout layout(wgpu().wgpuComputePipelineGetBindGroupLayout(kernel.pipeline.get(), 0));
  kernel.bind_group = device.create_buffer_bind_group(build.bind_label, layout.get(), entries);
  kernel.workgroups = build.workgroups;
  auto invalid = device.pop_error_scope();
  auto out_of_memory = device.pop_error_scope();
  if (invalid) return fehler(*invalid);
  if (out_of_memory) return fehler(*out_of_memory);
  return kernel;
}

Ergebnis<ComputeKernel> build_compute_kernel(const gpu::Device& device, uint32_t workgroup_size, std::string_view text,
                                             uint32_t workgroups, const UniformP& p, uint64_t daten_size) {
  ComputeBuild build{"quorvalen-gpu",
                     "bind",
                     fill_workgroup_size(text, workgroup_size),
                     static_cast<uint64_t>(workgroup_size) * workgroups * 4,
                     p,
                     nullptr,
                     workgroups};
  if (daten_size > 0) {
    // A separate scope wraps the large fill, so an out-of-memory there returns the card's message
    // before any pipeline is built.
    device.push_error_scope(WGPUErrorFilter_OutOfMemory);
    build.daten = std::make_shared<gpu::Buffer>(device.create_filled_buffer(
        "daten", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, daten_size, [](std::span<uint8_t> bytes) {
          for (uint64_t i = 0; i < bytes.size() / 4; ++i) {
            float value = daten_pattern(i);
            std::memcpy(bytes.data() + 4 * i, &value, 4);
          }
        }));
    if (auto error = device.pop_error_scope()) return fehler(*error);
  }
  return build_compute(device, std::move(build));
}

void dispatch_kernel(const ComputeKernel& kernel, const gpu::Device& device, uint32_t count) {
  gpu::CommandEncoder encoder = device.create_encoder();
  WGPUComputePassDescriptor descriptor{};
  gpu::ComputePass pass(wgpu().wgpuCommandEncoderBeginComputePass(encoder.get(), &descriptor));
  wgpu().wgpuComputePassEncoderSetPipeline(pass.get(), kernel.pipeline.get());
  wgpu().wgpuComputePassEncoderSetBindGroup(pass.get(), 0, kernel.bind_group.get(), 0, nullptr);
  // All dispatches share one pass and one bind group; waiting for idle means the call returns only
  // after the card has finished them.
  for (uint32_t i = 0; i < count; ++i)
    wgpu().wgpuComputePassEncoderDispatchWorkgroups(pass.get(), kernel.workgroups, 1, 1);
  wgpu().wgpuComputePassEncoderEnd(pass.get());
  device.submit(gpu::finish(encoder));
  device.wait_idle();
}

std::vector<uint8_t> read_back_buffer(const gpu::Device& device, WGPUBuffer buffer, uint64_t length) {
  // Copies and maps go in whole 32-bit words.
  const uint64_t n = std::min(length, READ_BACK_LIMIT) / 4 * 4;
  if (n == 0) return {};
  gpu::Buffer read = device.create_buffer("lesepuffer", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, n);
  gpu::CommandEncoder encoder = device.create_encoder();
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), buffer, 0, read.get(), 0, n);
  device.submit(gpu::finish(encoder));
  return device.read_mapped(read.get(), 0, n).value_or(std::vector<uint8_t>());
}

std::string variant_with_backend(const std::optional<std::string>& label, uint8_t backend) {
  // Example: label "1920x1080_32tri" becomes "1920x1080_32tri@" followed by the backend's name.
  if (!label) return std::string(backend_name(backend));
  return *label + "@" + std::string(backend_name(backend));
}

}  // namespace quorvalen
