/*
 * Builds a single-level sRGB texture from tightly packed RGBA8 pixels, thinned by point sampling
 * to at most `groesste_breite` wide.
 */
#include "szenen/buehne/ersatz_textur.h"

#include "szenen/buehne/gpu_bau.h"

namespace quorvalen {

gpu::Texture create_srgb_mip_texture(WGPUDevice device, WGPUQueue queue, std::uint32_t breite, std::uint32_t hoehe,
                                     const std::vector<std::uint8_t>& pixel, std::uint32_t groesste_breite,
                                     std::string_view label) {
  // The step is the smallest power of two that brings the width down to the limit. For example,
  // 2048 × 300 with a limit of 512 gives step 4 and a 512 × 75 texture. The height is never below
  // 1, and the copy takes every step-th pixel of every step-th row with no averaging.
  std::uint32_t schritt = 1;
  while (breite / schritt > groesste_breite) schritt *= 2;
  const std::uint32_t b = breite / schritt, h = std::max(hoehe / schritt, 1u);
  std::vector<std::uint8_t> klein(std::size_t{b} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < b; ++x)
      for (int k = 0; k < 4; ++k) klein[(std::size_t{y} * b + x) * 4 + k] = pixel[(std::size_t{y * schritt} * breite + x * schritt) * 4 + k];
  gpu::Texture t = make_texture(device, label, b, h, WGPUTextureFormat_RGBA8UnormSrgb,
                                WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
  write_texture_level(queue, t.get(), 0, b, h, b * 4, klein.data(), klein.size());
  return t;
}

}  // namespace quorvalen
