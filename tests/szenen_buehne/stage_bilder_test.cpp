#include "szenen/buehne/stage_bilder.h"

#include <gtest/gtest.h>

#include <string_view>

#include "pow/sha256.h"

namespace quorvalen {
namespace {

std::string sha_of(const std::vector<std::uint8_t>& bytes) {
  return sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(StreuU, KnownValuesShaderAndProcessorShare) {
  EXPECT_EQ(streu_u(0), 129708002u);
  EXPECT_EQ(streu_u(1), 2831084092u);
}

TEST(NoisePicture, IsByteExact) {
  const auto bytes = make_noise_picture();
  ASSERT_EQ(bytes.size(), 256u * 256 * 4);
  EXPECT_EQ(sha_of(bytes), "ab91e362481f40f716af6c7238e0921fd608fdde7f7f5128d4e073f87771e096");
}

// Each channel tiles: the step from the last column to the first is no bigger than the
// steps inside the picture, and the grain gets finer from red to alpha.
TEST(NoisePicture, TilesSeamlesslyWithFinerGrainPerChannel) {
  const auto bytes = make_noise_picture();
  const auto at = [&](int x, int y, int c) { return int(bytes[((y & 255) * 256 + (x & 255)) * 4 + c]); };
  double previous_roughness = 0;
  for (int c = 0; c < 4; ++c) {
    int inner = 0, seam = 0;
    double roughness = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 255; ++x) {
        inner = std::max(inner, std::abs(at(x + 1, y, c) - at(x, y, c)));
        roughness += std::abs(at(x + 1, y, c) - at(x, y, c));
      }
      seam = std::max(seam, std::abs(at(0, y, c) - at(255, y, c)));
      seam = std::max(seam, std::abs(at(y, 0, c) - at(y, 255, c)));
    }
    EXPECT_LE(seam, inner) << "channel " << c;
    EXPECT_GT(roughness, previous_roughness) << "channel " << c;
    previous_roughness = roughness;
  }
}

// A wing picture whose every pixel tells its row (red) and column (green, blue).
std::vector<std::uint8_t> address_picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> p(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* q = &p[(std::size_t{y} * w + x) * 4];
      q[0] = static_cast<std::uint8_t>(y);
      q[1] = static_cast<std::uint8_t>(x);
      q[2] = static_cast<std::uint8_t>(x >> 8);
      q[3] = 7;
    }
  }
  return p;
}

TEST(CutLogo, TurnsTheRegionUprightAndAveragesPairs) {
  const auto logo = cut_logo(2048, 2048, address_picture(2048, 2048));
  ASSERT_EQ(logo.size(), 512u * 256 * 4);
  const auto px = [&](int x, int y) { return &logo[(y * 512 + x) * 4]; };
  // Row 0 reads source rows 438 and 437 (bytes 182 and 181), row 255 rows 24 and 23:
  // averaged in linear light, so between the two, nearer the brighter.
  EXPECT_TRUE(px(0, 0)[0] == 181 || px(0, 0)[0] == 182) << int(px(0, 0)[0]);
  EXPECT_TRUE(px(0, 255)[0] == 23 || px(0, 255)[0] == 24) << int(px(0, 255)[0]);
  // Column 0 reads columns 605 and 606, column 511 columns 1435 and 1436 (high byte 5).
  EXPECT_EQ(px(0, 0)[2], 2);
  EXPECT_EQ(px(511, 0)[2], 5);
  EXPECT_EQ(px(100, 100)[3], 255);
  EXPECT_EQ(sha_of(logo), "faede57c16c989e3520f520a0784dc199b48c2826f88a0b73d05513d6a2138c8");
}

TEST(CutLogo, ClampsReadsToASmallWingPicture) {
  const auto logo = cut_logo(600, 30, address_picture(600, 30));
  const auto px = [&](int x, int y) { return &logo[(y * 512 + x) * 4]; };
  EXPECT_EQ(px(0, 0)[0], 29);  // rows beyond the picture read its last row
  EXPECT_EQ(px(511, 0)[1], 599 & 255);
  EXPECT_EQ(px(511, 0)[2], 599 >> 8);
}

}  // namespace
}  // namespace quorvalen
