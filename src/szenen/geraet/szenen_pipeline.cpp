/*
 * Builds compute and render pipelines that all use a three-group layout. Groups 0 and 1 and the
 * shader module come from the shared context; group 2 comes from the caller. Each builder makes
 * its own pipeline layout under the pipeline's label. The library is handed descriptors that point
 * at local storage, and the created handle is wrapped before those locals go out of scope.
 */
#include "szenen/geraet/szenen_pipeline.h"

namespace quorvalen {
namespace {

gpu::PipelineLayout make_layout(const SzenenPipelineKontext& kontext, std::string_view label,
                                WGPUBindGroupLayout group2) {
  // The array lives only for this call, and the count of 3 must match its length.
  const WGPUBindGroupLayout groups[] = {kontext.group0, kontext.group1, group2};
  WGPUPipelineLayoutDescriptor descriptor{};
  descriptor.label = gpu::view(label);
  descriptor.bindGroupLayoutCount = 3;
  descriptor.bindGroupLayouts = groups;
  return gpu::PipelineLayout(wgpu().wgpuDeviceCreatePipelineLayout(kontext.device, &descriptor));
}

}  // namespace

gpu::ComputePipeline create_gpu_object(const SzenenPipelineKontext& kontext, std::string_view label,
                                       WGPUBindGroupLayout group2) {
  // The layout wrapper stays alive until the function returns, so the pipeline is created while
  // the layout still exists.
  gpu::PipelineLayout layout = make_layout(kontext, label, group2);
  WGPUComputePipelineDescriptor descriptor{};
  descriptor.label = gpu::view(label);
  descriptor.layout = layout.get();
  descriptor.compute.module = kontext.module;
  // The entry point is the label itself, so a label must name a compute function in the module.
  descriptor.compute.entryPoint = gpu::view(label);
  return gpu::ComputePipeline(wgpu().wgpuDeviceCreateComputePipeline(kontext.device, &descriptor));
}

gpu::RenderPipeline create_render_object(const SzenenPipelineKontext& kontext, std::string_view label,
                                         WGPUBindGroupLayout group2, std::string_view vertex_entry,
                                         std::string_view fragment_entry,
                                         const std::optional<WGPUColorTargetState>& colour_target,
                                         const std::optional<WGPUDepthStencilState>& depth_stencil) {
  gpu::PipelineLayout layout = make_layout(kontext, label, group2);
  WGPUFragmentState fragment{};
  fragment.module = kontext.module;
  fragment.entryPoint = gpu::view(fragment_entry);
  // Without a colour target the fragment stage writes no colour attachment, as in a depth-only
  // pass where only depth_stencil is given.
  fragment.targetCount = colour_target ? 1 : 0;
  // &*colour_target points into the caller's optional, which outlives this call.
  fragment.targets = colour_target ? &*colour_target : nullptr;

  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = gpu::view(label);
  descriptor.layout = layout.get();
  descriptor.vertex.module = kontext.module;
  descriptor.vertex.entryPoint = gpu::view(vertex_entry);
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.depthStencil = depth_stencil ? &*depth_stencil : nullptr;
  descriptor.multisample.count = 1;
  // All sample bits are set; with a count of 1 only the first bit matters.
  descriptor.multisample.mask = 0xFFFFFFFFu;
  descriptor.fragment = &fragment;
  return gpu::RenderPipeline(wgpu().wgpuDeviceCreateRenderPipeline(kontext.device, &descriptor));
}

}  // namespace quorvalen
