#include "ui/marke/marke.h"

#include <gtest/gtest.h>

#include "plattform/embedded.h"
#include "ui/png/png.h"

namespace quorvalen {
namespace {

// An image of the window background colour, transparent everywhere.
PngBild clear_image(std::uint32_t w, std::uint32_t h) {
  PngBild image{{}, w, h};
  for (std::uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {8, 9, 13, 0});
  return image;
}

void set_pixel(PngBild& image, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> rgba) {
  std::copy(rgba.begin(), rgba.end(), image.pixels.begin() + (y * image.width + x) * 4);
}

TEST(TrimToContent, KeepsTheContentWithAMarginOfATwentiethOfItsHeight) {
  const PngBild empty = clear_image(30, 20);
  PngBild near_background = clear_image(30, 20);
  set_pixel(near_background, 5, 5, {14, 15, 19, 255});  // within 6 of the background: no content
  for (const PngBild& image : {empty, near_background}) {
    const PngBild kept = trim_to_content(image);
    EXPECT_EQ(kept.width, 30u);
    EXPECT_EQ(kept.height, 20u);
  }

  PngBild corner = clear_image(30, 20);
  set_pixel(corner, 29, 19, {8, 9, 20, 1});  // blue off by 7, barely visible: content
  const PngBild one = trim_to_content(corner);
  EXPECT_EQ(one.width, 1u);
  EXPECT_EQ(one.height, 1u);
  EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{8, 9, 20, 1}));

  // Content rows 10 to 50 give a margin of 40 / 20 = 2 on every side, cut at the edges.
  PngBild tall = clear_image(60, 60);
  set_pixel(tall, 1, 10, {255, 255, 255, 255});
  set_pixel(tall, 20, 50, {255, 255, 255, 255});
  const PngBild trimmed = trim_to_content(tall);
  EXPECT_EQ(trimmed.width, 23u);   // columns 0 to 22
  EXPECT_EQ(trimmed.height, 45u);  // rows 8 to 52
  EXPECT_EQ(trimmed.pixels[(2 * 23 + 1) * 4], 255);
}

TEST(LogoImage, IsTheEmbeddedLogoTrimmed) {
  const PngBild& logo = logo_image();
  // Content in columns 100 to 1132 and rows 90 to 456, with a margin of 18.
  EXPECT_EQ(logo.width, 1069u);
  EXPECT_EQ(logo.height, 403u);
  EXPECT_EQ(&logo, &logo_image());

  const Ergebnis<PngBild> full = decode_png(*embedded_file(LOGO_PNG));
  ASSERT_TRUE(full.ok());
  for (std::uint32_t y : {0u, 200u, 402u}) {
    const auto from = full->pixels.begin() + ((y + 72) * 1234 + 82) * 4;
    EXPECT_TRUE(std::equal(from, from + 1069 * 4, logo.pixels.begin() + y * 1069 * 4)) << y;
  }
  for (std::string_view icon : {ICON_32_PNG, ICON_48_PNG}) {
    EXPECT_TRUE(decode_png(*embedded_file(icon)).ok()) << icon;
  }
}

TEST(ScaledLogoCache, ScalesOnlyWhenTheHeightChanges) {
  PngBild first = clear_image(40, 20);
  for (std::uint32_t i = 0; i < 800; ++i) set_pixel(first, i % 40, i / 40, {200, 0, 0, 255});
  PngBild second = first;
  for (std::uint32_t i = 0; i < 800; ++i) set_pixel(second, i % 40, i / 40, {0, 200, 0, 255});

  ScaledLogoCache cache;
  const PngBild a = cache.at_height(10, first);
  EXPECT_EQ(a.width, 20u);
  EXPECT_EQ(a.height, 10u);
  EXPECT_EQ(a.pixels[0], 200);
  // The same height is served from the cache, even for another picture.
  EXPECT_EQ(cache.at_height(10, second).pixels, a.pixels);
  // Another height scales again and replaces the entry.
  const PngBild b = cache.at_height(5, second);
  EXPECT_EQ(b.width, 10u);
  EXPECT_EQ(b.pixels[1], 200);
  EXPECT_EQ(cache.at_height(10, second).pixels[1], 200);

  const PngBild tiny = cache.at_height(0, first);
  EXPECT_EQ(tiny.width, 1u);
  EXPECT_EQ(tiny.height, 1u);
}

TEST(LogoAtHeight, KeepsTheAspectRatio) {
  const PngBild header = logo_at_height(34);
  EXPECT_EQ(header.width, 90u);  // round(34 * 1069 / 403)
  EXPECT_EQ(header.height, 34u);
  EXPECT_EQ(logo_at_height(34).pixels, header.pixels);
  EXPECT_EQ(logo_at_height(17).width, 45u);
}

}  // namespace
}  // namespace quorvalen
