// What the stage's build threads make: the track and car buffers and the stage's own
// textures. Each runs on a thread of its own from read-only inputs.
#pragma once

#include <functional>

#include "szenen/buehne/buehne.h"

namespace quorvalen {

StreckenTeile build_track_buffers(const gpu::Device& device, const std::function<Netz()>& strecke,
                                  WGPUBindGroupLayout lagen_layout);

// A damaged car model ends the program: the embedded model is checked when it is read.
WagenTeile build_car_buffers(const gpu::Device& device, const WagenModell& wagen, WGPUBindGroupLayout wagen_layout);

struct StageTexturen {
  gpu::Texture rauschen;  // 256 x 256 noise, linear
  gpu::Texture logo;      // 512 x 256, sRGB with its mip chain
};

StageTexturen build_stage_textures(const gpu::Device& device, const WagenModell& wagen);

}  // namespace quorvalen
