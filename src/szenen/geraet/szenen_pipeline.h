// Pipelines of a scene's own effects, all of one bind-group convention: groups 0 and 1 are the
// stage's shared layouts, group 2 the scene's own. Layout and pipeline carry the same label.
#pragma once

#include <optional>
#include <string_view>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

struct SzenenPipelineKontext {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout group0 = nullptr;
  WGPUBindGroupLayout group1 = nullptr;
  WGPUShaderModule module = nullptr;
};

// A compute pipeline whose entry point is the function named like the label. Creation errors
// go to the device's error handler.
gpu::ComputePipeline create_gpu_object(const SzenenPipelineKontext& kontext, std::string_view label,
                                       WGPUBindGroupLayout group2);

// A render pipeline without vertex buffers (the vertex shader makes its vertices from the vertex
// and instance index), triangle list, no culling, one sample; one colour target when given.
gpu::RenderPipeline create_render_object(const SzenenPipelineKontext& kontext, std::string_view label,
                                         WGPUBindGroupLayout group2, std::string_view vertex_entry,
                                         std::string_view fragment_entry,
                                         const std::optional<WGPUColorTargetState>& colour_target,
                                         const std::optional<WGPUDepthStencilState>& depth_stencil);

}  // namespace quorvalen
