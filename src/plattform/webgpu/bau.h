// Small builders of WebGPU objects that the benchmarks, the scenes and the presenter share:
// colour and depth states, bind group layout entries, bind groups, pipeline layouts, 2D textures
// with their default views, samplers, colour attachments and the full-picture pipeline.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

inline constexpr WGPUShaderStage SICHTBAR_VF = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
inline constexpr WGPUShaderStage SICHTBAR_VFC = SICHTBAR_VF | WGPUShaderStage_Compute;

// Blending of colours that carry their coverage already multiplied in, for colour and alpha.
inline constexpr WGPUBlendState VORMULTIPLIZIERT{
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha}};

// A colour target in `format`, all channels written, blended with VORMULTIPLIZIERT or not at all.
WGPUColorTargetState colour_target(WGPUTextureFormat format, bool vormultipliziert);

// A depth test in `format` with `vergleich`, the depth written or not; no stencil.
WGPUDepthStencilState depth_test(WGPUTextureFormat format, WGPUCompareFunction vergleich, bool schreiben);

WGPUBindGroupLayoutEntry buffer_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUBufferBindingType art);
WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUSamplerBindingType art);
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUTextureSampleType art);
// A 2D texture a compute shader writes.
WGPUBindGroupLayoutEntry storage_texture_entry(std::uint32_t binding, WGPUTextureFormat format);

gpu::BindGroupLayout make_bind_group_layout(WGPUDevice device, std::string_view label,
                                            const std::vector<WGPUBindGroupLayoutEntry>& entries);

// One bind group entry: a whole buffer, a sampler or a texture view.
WGPUBindGroupEntry bind_buffer(std::uint32_t binding, WGPUBuffer buffer);
WGPUBindGroupEntry bind_sampler(std::uint32_t binding, WGPUSampler sampler);
WGPUBindGroupEntry bind_view(std::uint32_t binding, WGPUTextureView view);

gpu::BindGroup make_bind_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                               const std::vector<WGPUBindGroupEntry>& entries);

gpu::PipelineLayout make_pipeline_layout(WGPUDevice device, std::string_view label,
                                         const std::vector<WGPUBindGroupLayout>& groups);

// A 2D texture with one sample and no extra view formats.
gpu::Texture make_texture(WGPUDevice device, std::string_view label, std::uint32_t breite, std::uint32_t hoehe,
                          WGPUTextureFormat format, WGPUTextureUsage usage, std::uint32_t mip_stufen = 1);
gpu::TextureView default_view(const gpu::Texture& texture);

// Writes one level of a texture from rows of `bytes_je_zeile` bytes.
void write_texture_level(WGPUQueue queue, WGPUTexture texture, std::uint32_t stufe, std::uint32_t breite,
                         std::uint32_t hoehe, std::uint32_t bytes_je_zeile, const void* daten, std::size_t groesse);

// A sampler with one address mode for u and v (w clamps), one filter for magnification and
// minification, and an optional comparison (Undefined: none).
gpu::Sampler make_sampler(WGPUDevice device, std::string_view label, WGPUAddressMode uv, WGPUFilterMode filter,
                          WGPUMipmapFilterMode mip, WGPUCompareFunction vergleich);

// A colour attachment cleared to `farbe` at the start of the pass and stored at its end.
WGPURenderPassColorAttachment cleared_attachment(WGPUTextureView ziel, WGPUColor farbe);

// A colour attachment that keeps what the target holds and stores what is drawn over it.
WGPURenderPassColorAttachment loaded_attachment(WGPUTextureView ziel);

// A pipeline that draws triangles from the vertex index alone (one over the whole target, or
// as many as the shader places): no vertex buffer, no depth, no culling, one colour target in
// `format` without blending. A null layout lets the device derive it from the shader.
gpu::RenderPipeline make_full_picture_pipeline(WGPUDevice device, std::string_view label, WGPUPipelineLayout layout,
                                               WGPUShaderModule modul, std::string_view vertex,
                                               std::string_view fragment, WGPUTextureFormat format);

}  // namespace quorvalen
