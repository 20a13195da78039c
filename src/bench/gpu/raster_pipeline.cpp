/*
 * Builds the gpu_raster render pipeline with its 1920 × 1080 RGBA8 target, a uniform buffer and a
 * bind group. Out-of-memory and validation errors are captured in two scopes around all the
 * creation calls.
 */
#include "bench/gpu/raster_pipeline.h"

#include <bit>

#include "plattform/webgpu/bau.h"

namespace quorvalen {

Ergebnis<RasterKernel> build_raster_kernel(const gpu::Device& device, uint32_t workgroup_size, uint32_t triangles) {
  const std::string code = fill_workgroup_size(kernel_text("shaders/gpu_raster.wgsl"), workgroup_size);
  device.push_error_scope(WGPUErrorFilter_OutOfMemory);
  device.push_error_scope(WGPUErrorFilter_Validation);
  RasterKernel kernel;
  gpu::ShaderModule module = device.create_wgsl_module("gpu_raster", code);

  kernel.target = make_texture(device.get(), "ziel", RASTER_WIDTH, RASTER_HEIGHT, WGPUTextureFormat_RGBA8Unorm,
                               WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  kernel.target_view = default_view(kernel.target);
  kernel.pipeline = make_full_picture_pipeline(device.get(), "gpu_raster", nullptr, module.get(), "vs", "fs",
                                               WGPUTextureFormat_RGBA8Unorm);

  UniformP p;
  p.floats = {std::bit_cast<float>(0x3F800347u), 0.5f, 0.25f, 0.0f};
  kernel.par = make_uniform_buffer(device, p);
  // No layout was passed, so this reads back the layout the pipeline derived itself and binds par
  // at binding 0.
  gpu::BindGroupLayout layout(wgpu().wgpuRenderPipelineGetBindGroupLayout(kernel.pipeline.get(), 0));
  kernel.bind_group = device.create_buffer_bind_group("bind", layout.get(), {{0, kernel.par.get()}});

  kernel.variant = "1920x1080_" + std::to_string(triangles) + "tri";
  kernel.vertices = 3 * triangles;
  // Example: 32 triangles give 32 × 1920 × 1080 = 66,355,200 pixels per pass.
  kernel.pixels_per_pass = static_cast<double>(triangles) * RASTER_WIDTH * RASTER_HEIGHT;
  // Scopes pop in reverse order, validation first, and both are popped before any return so none
  // stays pushed.
  auto invalid = device.pop_error_scope();
  auto out_of_memory = device.pop_error_scope();
  if (invalid) return fehler(*invalid);
  if (out_of_memory) return fehler(*out_of_memory);
  return kernel;
}

}  // namespace quorvalen
