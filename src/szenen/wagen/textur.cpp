/*
 * Builds sRGB textures with a mip chain computed on the processor. Each level halves the previous
 * one by averaging the colour in linear light, using a 256-entry decoding table, and averaging
 * alpha directly. create_srgb_mip_texture first shrinks the picture to the width limit, then
 * creates the texture, uploads each level and derives the next from it.
 */
#include "szenen/wagen/textur.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quorvalen {

namespace {

std::uint8_t encode_srgb(float linear) {
  // This is the standard sRGB encoding curve: linear segment below 0.0031308, power 1/2.4 above.
  // The result is clamped to 0..1 and rounded by adding 0.5 before truncation.
  const float c = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::clamp(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f));
}

void upload_level(WGPUQueue queue, WGPUTexture texture, std::uint32_t level, const MipBild& bild) {
  WGPUTexelCopyTextureInfo destination{};
  destination.texture = texture;
  destination.mipLevel = level;
  destination.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferLayout layout{};
  // Rows are tightly packed at 4 bytes per pixel. Queue texture writes, unlike buffer copies, need
  // no 256-byte row alignment.
  layout.bytesPerRow = bild.breite * 4;
  layout.rowsPerImage = bild.hoehe;
  const WGPUExtent3D size{bild.breite, bild.hoehe, 1};
  wgpu().wgpuQueueWriteTexture(queue, &destination, bild.pixel.data(), bild.pixel.size(), &layout, &size);
}

}  // namespace

std::array<float, 256> srgb_decoding_table() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const float c = static_cast<float>(i) / 255.0f;
    // This is the standard sRGB decoding curve, the inverse of encode_srgb; for example, byte 255
    // gives 1.0.
    table[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  return table;
}

MipBild downsample_mip_level(std::uint32_t breite, std::uint32_t hoehe, std::span<const std::uint8_t> pixel,
                             const std::array<float, 256>& table) {
  MipBild next{std::max(breite / 2, 1u), std::max(hoehe / 2, 1u), {}};
  next.pixel.resize(std::size_t{next.breite} * next.hoehe * 4);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return &pixel[(std::size_t{y} * breite + x) * 4]; };
  std::uint8_t* out = next.pixel.data();
  for (std::uint32_t y = 0; y < next.hoehe; ++y) {
    // Clamping to the last row or column matters only when that size is 1: 4 x 1 becomes 2 x 1
    // with row 0 used as both y0 and y1. An odd size of 2 or more drops its last row or column, so
    // width 5 becomes 2 from columns 0 to 3.
    const std::uint32_t y0 = std::min(2 * y, hoehe - 1), y1 = std::min(2 * y + 1, hoehe - 1);
    for (std::uint32_t x = 0; x < next.breite; ++x) {
      const std::uint32_t x0 = std::min(2 * x, breite - 1), x1 = std::min(2 * x + 1, breite - 1);
      const std::uint8_t* q[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (const std::uint8_t* p : q) sum += table[p[c]];
        *out++ = encode_srgb(sum * 0.25f);
      }
      // Alpha is averaged as stored, not through the table. Four 255s give exactly 255, and the
      // +0.5 rounds the mean.
      const float alpha =
          (static_cast<float>(q[0][3] + q[1][3]) + static_cast<float>(q[2][3] + q[3][3])) / 4.0f / 255.0f;
      *out++ = static_cast<std::uint8_t>(std::clamp(alpha * 255.0f + 0.5f, 0.0f, 255.0f));
    }
  }
  return next;
}

gpu::Texture create_srgb_mip_texture(WGPUDevice device, WGPUQueue queue, std::uint32_t breite, std::uint32_t hoehe,
                                     std::span<const std::uint8_t> pixel, std::uint32_t largest_width,
                                     std::string_view label) {
  const std::array<float, 256> table = srgb_decoding_table();
  MipBild bild{breite, hoehe, std::vector<std::uint8_t>(pixel.begin(), pixel.end())};
  while (bild.breite > largest_width) bild = downsample_mip_level(bild.breite, bild.hoehe, bild.pixel, table);
  // bit_width counts the halvings down to 1 of the larger side. For example, 1024 x 512 gives 11
  // levels, and 600 x 300 gives 10 (600, 300, 150, 75, 37, 18, 9, 4, 2, 1).
  const std::uint32_t levels = static_cast<std::uint32_t>(std::bit_width(std::max(bild.breite, bild.hoehe)));
  WGPUTextureDescriptor descriptor{};
  descriptor.label = gpu::view(label);
  descriptor.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {bild.breite, bild.hoehe, 1};
  descriptor.format = WGPUTextureFormat_RGBA8UnormSrgb;
  descriptor.mipLevelCount = levels;
  descriptor.sampleCount = 1;
  gpu::Texture texture(wgpu().wgpuDeviceCreateTexture(device, &descriptor));
  for (std::uint32_t level = 0; level < levels; ++level) {
    upload_level(queue, texture.get(), level, bild);
    // Each level is uploaded before the next is derived from it, and no level is computed after
    // the last.
    if (level + 1 < levels) bild = downsample_mip_level(bild.breite, bild.hoehe, bild.pixel, table);
  }
  return texture;
}

}  // namespace quorvalen
