#include "bench/gpu/raster_pipeline.h"

#include <bit>

namespace quorvalen {

Ergebnis<RasterKernel> build_raster_kernel(const gpu::Device& device, uint32_t workgroup_size,
                                           uint32_t triangles) {
  const std::string code = fill_workgroup_size(kernel_text("shaders/gpu_raster.wgsl"), workgroup_size);
  device.push_error_scope(WGPUErrorFilter_OutOfMemory);
  device.push_error_scope(WGPUErrorFilter_Validation);
  RasterKernel kernel;
  gpu::ShaderModule module = device.create_wgsl_module("gpu_raster", code);

  WGPUTextureDescriptor texture{};
  texture.label = gpu::view("ziel");
  texture.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  texture.dimension = WGPUTextureDimension_2D;
  texture.size = {RASTER_WIDTH, RASTER_HEIGHT, 1};
  texture.format = WGPUTextureFormat_RGBA8Unorm;
  texture.mipLevelCount = 1;
  texture.sampleCount = 1;
  kernel.target = gpu::Texture(wgpu().wgpuDeviceCreateTexture(device.get(), &texture));
  kernel.target_view = gpu::TextureView(wgpu().wgpuTextureCreateView(kernel.target.get(), nullptr));

  WGPUColorTargetState colour{};
  colour.format = WGPUTextureFormat_RGBA8Unorm;
  colour.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = module.get();
  fragment.entryPoint = gpu::view("fs");
  fragment.targetCount = 1;
  fragment.targets = &colour;
  WGPURenderPipelineDescriptor pipeline{};
  pipeline.label = gpu::view("gpu_raster");
  pipeline.vertex.module = module.get();
  pipeline.vertex.entryPoint = gpu::view("vs");
  pipeline.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  pipeline.primitive.frontFace = WGPUFrontFace_CCW;
  pipeline.primitive.cullMode = WGPUCullMode_None;
  pipeline.multisample.count = 1;
  pipeline.multisample.mask = 0xFFFFFFFF;
  pipeline.fragment = &fragment;
  kernel.pipeline = gpu::RenderPipeline(wgpu().wgpuDeviceCreateRenderPipeline(device.get(), &pipeline));

  UniformP p;
  p.floats = {std::bit_cast<float>(0x3F800347u), 0.5f, 0.25f, 0.0f};
  kernel.par = make_uniform_buffer(device, p);
  gpu::BindGroupLayout layout(wgpu().wgpuRenderPipelineGetBindGroupLayout(kernel.pipeline.get(), 0));
  kernel.bind_group = device.create_buffer_bind_group("bind", layout.get(), {{0, kernel.par.get()}});

  kernel.variant = "1920x1080_" + std::to_string(triangles) + "tri";
  kernel.vertices = 3 * triangles;
  kernel.pixels_per_pass = static_cast<double>(triangles) * RASTER_WIDTH * RASTER_HEIGHT;
  auto invalid = device.pop_error_scope();
  auto out_of_memory = device.pop_error_scope();
  if (invalid) return fehler(*invalid);
  if (out_of_memory) return fehler(*out_of_memory);
  return kernel;
}

}  // namespace quorvalen
