// Stand-in until the car texture builder is on main: one level, no reduction in linear light.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

gpu::Texture create_srgb_mip_texture(WGPUDevice device, WGPUQueue queue, std::uint32_t breite, std::uint32_t hoehe,
                                     const std::vector<std::uint8_t>& pixel, std::uint32_t groesste_breite,
                                     std::string_view label);

}  // namespace quorvalen
