/*
 * Checks the glyph drawing path: draw_glyphs must advance by exactly what text_width measures,
 * rasterise each glyph mask once into the fonts' cache and reuse it, pick one of four
 * quarter-pixel masks from the pen's fraction, and round the baseline to whole rows. Every canvas
 * starts at 0, so any nonzero pixel shows something was drawn. The fonts come from the DejaVu
 * folder alone, so the results do not depend on other installed fonts.
 */
#include "ui/schrift/glyphen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/schrift/text.h"

namespace quorvalen {
namespace {

// The pinned DejaVu faces, whatever else the machine has installed.
Schriften load() {
  Ergebnis<Schriften> fonts = load_ui_fonts_from({"/usr/share/fonts/truetype/dejavu"});
  // ADD_FAILURE marks the test failed without returning, so the value is still taken afterwards.
  if (!fonts.ok()) ADD_FAILURE() << fonts.fehler();
  return std::move(fonts).wert();
}

Leinwand black(std::uint32_t w, std::uint32_t h) {
  Leinwand canvas(w, h);
  // Every pixel is set to 0 so that blank can tell whether anything was drawn.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
  return canvas;
}

bool blank(const Leinwand& canvas) {
  return std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [](std::uint32_t p) { return p == 0; });
}

TEST(DrawGlyphs, ReturnsTheWidthThatTextWidthMeasures) {
  Schriften fonts = load();
  Leinwand canvas = black(200, 40);
  for (FontStyle style : {FontStyle::Sans, FontStyle::SansBold, FontStyle::Mono}) {
    for (float spacing : {0.0f, 1.5f}) {
      // The text mixes capital pairs where kerning may apply with a middle dot and umlauts beyond
      // ASCII, so the width comparison also covers multi-byte UTF-8.
      const char* text = "AVATAR To, Wald · Größe";
      EXPECT_EQ(draw_glyphs(fonts, canvas, style, 13.5f, spacing, 0, 20, text, 0xFFFFFF),
                text_width(fonts, style, 13.5f, spacing, text));
      // A fractional start x changes the quarter-pixel masks, but the returned advance must still
      // be the measured width.
      EXPECT_FLOAT_EQ(draw_glyphs(fonts, canvas, style, 13.5f, spacing, 7.3f, 20, text, 0xFFFFFF),
                      text_width(fonts, style, 13.5f, spacing, text));
    }
  }
  // A text that starts left of the canvas and runs past its right edge still counts whole.
  Leinwand small = black(20, 20);
  // Starting at x -30 on a 20-pixel canvas clips both ends, but the return value is still the full
  // advance and some pixels fall inside.
  EXPECT_EQ(draw_glyphs(fonts, small, FontStyle::Sans, 14, 0, -30, 15, "clipped on both sides", 0xFFFFFF),
            text_width(fonts, FontStyle::Sans, 14, 0, "clipped on both sides"));
  EXPECT_FALSE(blank(small));
}

TEST(DrawGlyphs, EmptyTextsAndBlanksDrawNothing) {
  Schriften fonts = load();
  Leinwand canvas = black(60, 30);
  EXPECT_EQ(draw_glyphs(fonts, canvas, FontStyle::Sans, 14, 3, 5, 20, "", 0xFFFFFF), 0.0f);
  // An empty text returns 0 and leaves the cache untouched, unlike the blank below.
  EXPECT_TRUE(fonts.cache.empty());
  const float advance = draw_glyphs(fonts, canvas, FontStyle::Sans, 14, 0, 5, 20, " ", 0xFFFFFF);
  EXPECT_EQ(advance, text_width(fonts, FontStyle::Sans, 14, 0, " "));
  EXPECT_GT(advance, 3.0f);
  EXPECT_TRUE(blank(canvas));
  ASSERT_EQ(fonts.cache.size(), 1u);  // the blank's empty mask, cached like any other
  EXPECT_EQ(fonts.cache.begin()->second.width, 0u);
}

TEST(DrawGlyphs, PenPositionsPickAQuarterPixelBucket) {
  struct Case {
    float x;
    std::int32_t column;
    std::uint8_t bucket;
  };
  // The bucket is the pen's fractional part times 4, rounded down: 10.3 gives 1.2, so bucket 1;
  // -0.25 lies in column -1 with fraction 0.75, so bucket 3.
  const Case cases[] = {{10.0f, 10, 0}, {10.3f, 10, 1}, {10.6f, 10, 2}, {10.9f, 10, 3}, {-0.25f, -1, 3}};
  for (const Case& c : cases) {
    // Fresh fonts for each case, so the cache holds exactly the one mask this draw made.
    Schriften fonts = load();
    Leinwand canvas = black(40, 30);
    draw_glyphs(fonts, canvas, FontStyle::Mono, 14, 0, c.x, 20, "l", 0xFFFFFF);
    ASSERT_EQ(fonts.cache.size(), 1u);
    const auto& [key, mask] = *fonts.cache.begin();
    EXPECT_EQ(key.bucket, c.bucket) << c.x;
    EXPECT_EQ(key.glyph, fonts.mono.glyph_index(U'l'));
    EXPECT_EQ(key.style, FontStyle::Mono);
    EXPECT_EQ(key.glyph_scale, face_scale(fonts.mono, 14).glyph_scale);
    // The same glyph drawn at the whole column with the mask of that bucket.
    Leinwand expected = black(40, 30);
    // The mask's left and top offsets place it relative to the pen's whole column and the baseline
    // row 20.
    draw_mask(expected, {mask.width, mask.height, mask.coverage}, c.column + mask.left, 20 + mask.top, 0xFFFFFF);
    EXPECT_EQ(canvas.pixels, expected.pixels) << c.x;
  }
}

TEST(DrawGlyphs, BaselineRoundsToWholeRows) {
  Schriften fonts = load();
  auto drawn = [&](float y) {
    Leinwand canvas = black(30, 40);
    draw_glyphs(fonts, canvas, FontStyle::Sans, 16, 0, 4, y, "H", 0xFFFFFF);
    return canvas.pixels;
  };
  // 20.5 rounds up to row 21 and 20.49 down to row 20; a NaN baseline draws as if it were 0.
  EXPECT_EQ(drawn(20.5f), drawn(21.0f));
  EXPECT_EQ(drawn(20.49f), drawn(20.0f));
  EXPECT_NE(drawn(20.0f), drawn(21.0f));
  EXPECT_EQ(drawn(NAN), drawn(0.0f));
}

TEST(DrawGlyphs, RasterisesEachGlyphOnlyOnce) {
  Schriften fonts = load();
  Leinwand first = black(120, 30), second = black(120, 30);
  draw_glyphs(fonts, first, FontStyle::Sans, 14, 0, 2, 20, "banana", 0xE8EEF6);
  const std::size_t entries = fonts.cache.size();
  // banana has three distinct letters, and a letter drawn at pen positions with different
  // fractions gets one mask per bucket, so there can be more entries.
  EXPECT_GE(entries, 3u);  // b, a and n, at the buckets their pen positions fall in
  draw_glyphs(fonts, second, FontStyle::Sans, 14, 0, 2, 20, "banana", 0xE8EEF6);
  EXPECT_EQ(fonts.cache.size(), entries);
  EXPECT_EQ(first.pixels, second.pixels);
  draw_glyphs(fonts, second, FontStyle::Sans, 15, 0, 2, 20, "b", 0xE8EEF6);
  // The glyph scale is part of the key, so size 15 adds a mask for the b already cached at size
  // 14.
  EXPECT_EQ(fonts.cache.size(), entries + 1);  // another size is another mask
}

TEST(GlyphTop, IsTheOutlinesTopEdgeInWholePixels) {
  Schriften fonts = load();
  // DejaVu Sans Bold's H is 1493 units high: 14 px em gives 10.2 px, rounded outward to 11.
  EXPECT_EQ(glyph_top(fonts, FontStyle::SansBold, 14, U'H'), -11);
  // A space has no outline, so there is no top edge to report.
  EXPECT_EQ(glyph_top(fonts, FontStyle::Sans, 14, U' '), std::nullopt);
}

}  // namespace
}  // namespace quorvalen
