// What the stage's build threads make: the track and car buffers and the stage's own
// textures. Each runs on a thread of its own from read-only inputs.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"

namespace quorvalen {

StreckenTeile build_track_buffers(const gpu::Device& device, const std::function<Netz()>& strecke,
                                  WGPUBindGroupLayout lagen_layout);

// A damaged car model ends the program: the embedded model is checked when it is read.
WagenTeile build_car_buffers(const gpu::Device& device, const WagenModell& wagen, WGPUBindGroupLayout wagen_layout);

// A scene's own mesh for the track pipelines: vertex buffer (vertex, copy source, and
// `ecken_zusatz` for a mesh the scene rewrites), index buffer, and its placements (one instance
// each) in a storage buffer the scene rewrites every frame.
GeraetTeil build_scene_mesh(const gpu::Device& device, WGPUBindGroupLayout lagen_layout, std::string_view label,
                            const Netz& netz, std::span<const Lage> lagen,
                            WGPUBufferUsage ecken_zusatz = WGPUBufferUsage_None);

struct StageTexturen {
  gpu::Texture rauschen;  // 256 x 256 noise, linear
  gpu::Texture logo;      // 512 x 256, sRGB with its mip chain
};

StageTexturen build_stage_textures(const gpu::Device& device, const WagenModell& wagen);

}  // namespace quorvalen
