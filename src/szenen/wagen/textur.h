// sRGB textures with a full mip chain computed on the processor, averaged in linear light:
// the car's paint and wing pictures and the stage's logo.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

struct MipBild {
  std::uint32_t breite = 0;
  std::uint32_t hoehe = 0;
  std::vector<std::uint8_t> pixel;  // RGBA8, sRGB colour, linear alpha, rows from the top
};

// Entry i is the linear value of the sRGB byte i.
std::array<float, 256> srgb_decoding_table();

// The next mip level: half the size (at least 1), each pixel the linear-light average of its
// 2 x 2 source pixels (an odd last row or column is used twice).
MipBild downsample_mip_level(std::uint32_t breite, std::uint32_t hoehe, std::span<const std::uint8_t> pixel,
                             const std::array<float, 256>& table);

// Halves the picture until its width is at most `largest_width`, creates an RGBA8 sRGB
// texture with every mip level down to 1 x 1 and uploads them. The pixels are copied.
gpu::Texture create_srgb_mip_texture(WGPUDevice device, WGPUQueue queue, std::uint32_t breite, std::uint32_t hoehe,
                                     std::span<const std::uint8_t> pixel, std::uint32_t largest_width,
                                     std::string_view label);

}  // namespace quorvalen
