// The post-processing chain on the probe stage: the stage's picture is replaced by a known one,
// the chain runs one round, and the picture it copies back is read in full.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effekt_fixture.h"
#include "plattform/webgpu/bau.h"
#include "szenen/effekte/nachbearbeitung.h"

namespace quorvalen {
namespace {

std::uint16_t half_of(float f) {
  if (std::isinf(f)) return f > 0 ? 0x7C00 : 0xFC00;
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  const std::uint32_t sign = (b >> 16) & 0x8000;
  const int exponent = static_cast<int>((b >> 23) & 0xFF) - 127 + 15;
  if (exponent <= 0) return static_cast<std::uint16_t>(sign);
  return static_cast<std::uint16_t>(sign | (exponent << 10) | ((b >> 13) & 0x3FF));
}

float float_of(std::uint16_t h) {
  const std::uint32_t sign = (h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  std::uint32_t b;
  if (exponent == 0) return (sign ? -1.0f : 1.0f) * std::ldexp(static_cast<float>(mantissa), -24);
  if (exponent == 31) b = sign | 0x7F800000u | (mantissa << 13);
  else b = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

constexpr std::uint32_t W = FARBE_BREITE, H = FARBE_HOEHE;

class PostChain : public EffectOnStage {
 protected:
  // The stage's picture: grey 0.5 with one infinitely bright pixel at (x, y).
  void fill_picture(std::uint32_t x, std::uint32_t y) {
    std::vector<std::uint16_t> bild(std::size_t{W} * H * 4, half_of(0.5f));
    for (int c = 0; c < 3; ++c) bild[(std::size_t{y} * W + x) * 4 + c] = half_of(INFINITY);
    write_texture_level(buehne_->queue, buehne_->farbe.get(), 0, W, H, W * 8, bild.data(), bild.size() * 2);
  }

  // The stage's picture as floats, RGBA.
  std::vector<float> read_picture() {
    const gpu::Device& device = *geraet_->device;
    const gpu::Buffer lesen = device.create_buffer("farbe lesen", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst,
                                                   std::uint64_t{W} * H * 8);
    gpu::CommandEncoder encoder = device.create_encoder();
    WGPUTexelCopyTextureInfo quelle{};
    quelle.texture = buehne_->farbe.get();
    quelle.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferInfo ziel{};
    ziel.layout.bytesPerRow = W * 8;
    ziel.layout.rowsPerImage = H;
    ziel.buffer = lesen.get();
    const WGPUExtent3D groesse{W, H, 1};
    wgpu().wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &quelle, &ziel, &groesse);
    device.submit(gpu::finish(encoder));
    const auto bytes =
        device.read_mapped(lesen.get(), 0, std::uint64_t{W} * H * 8).value_or(std::vector<std::uint8_t>{});
    std::vector<float> werte(bytes.size() / 2);
    for (std::size_t i = 0; i < werte.size(); ++i)
      werte[i] = float_of(static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return werte;
  }
};

TEST_F(PostChain, AnInfinitelyBrightPixelGlowsWithoutSpreadingAnOverflow) {
  const Nachbearbeitung kette = build_post_chain(*geraet_, *buehne_);
  draw_stage();
  constexpr std::uint32_t X = 1280, Y = 720;
  fill_picture(X, Y);
  write_post_chain_values(kette, buehne_->queue, 10, 1.5f);
  encode_post_chain(kette, frame_target(), 1);
  const std::vector<float> bild = read_picture();
  ASSERT_EQ(bild.size(), std::size_t{W} * H * 4);
  EXPECT_FALSE(gpu_error().has_value());

  const auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return bild[(std::size_t{y} * W + x) * 4 + c]; };
  std::size_t kaputt = 0;
  for (float v : bild) kaputt += std::isfinite(v) && v >= 0 ? 0 : 1;
  EXPECT_EQ(kaputt, 0u) << "values that are not finite or below zero";
  // Grey below the glow threshold stays grey far from the bright point (grain aside), at the
  // corners too: the edge repeats, it is not read as black.
  for (const auto& [x, y] : {std::pair{100u, 100u}, std::pair{0u, 0u}, std::pair{W - 1, H - 1}, std::pair{0u, H - 1}}) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(x, y, c), 0.5f, 0.01f) << x << "," << y;
  }
  // Around the bright point a glow, and nowhere a dark hole.
  float kleinstes = INFINITY;
  for (std::uint32_t y = Y - 60; y <= Y + 60; ++y) {
    for (std::uint32_t x = X - 60; x <= X + 60; ++x) kleinstes = std::min(kleinstes, at(x, y, 1));
  }
  EXPECT_GT(kleinstes, 0.49f);
  EXPECT_GT(at(X + 30, Y, 1), at(X + 500, Y, 1) + 0.03f);
}

}  // namespace
}  // namespace quorvalen
