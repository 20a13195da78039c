// Small canvases compared pixel for pixel with committed pictures, where every value comes
// from our own arithmetic: shapes, the scaled logo and a paragraph of text.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/golden_picture.h"
#include "ui/leinwand/leinwand.h"
#include "ui/marke/marke.h"
#include "ui/schrift/glyphen.h"
#include "ui/schrift/text.h"

namespace quorvalen {
namespace {

// The wrapper shares its name with the four-argument quorvalen::expect_golden, and inside this
// namespace that name hides the outer one, so the call must be qualified or it would not compile.
// It fills in the golden-picture and artefact folders.
void expect_golden(const Leinwand& canvas, const std::string& name) {
  quorvalen::expect_golden(canvas, QUORVALEN_TEST_DATA_DIR, QUORVALEN_TEST_ARTEFACT_DIR, name);
}

TEST(Golden, ShapesWithAntiAliasedEdges) {
  Leinwand canvas(120, 72);
  // The fractional corners put every edge across a pixel boundary, so the edges are blended. The
  // second rectangle sits one pixel inside the first on each side with a radius one smaller, which
  // leaves a one-pixel frame in 0x28334A.
  fill_rounded_rect(canvas, {4.3f, 4.7f, 52, 30}, 8, 0x28334A);
  fill_rounded_rect(canvas, {5.3f, 5.7f, 50, 28}, 7, 0x121826);
  fill_circle(canvas, 76.5f, 18.25f, 11.3f, 0x009FFF);
  draw_line(canvas, 6, 44, 50, 66, 2.5f, 0xB7C3D2);
  const Point check[3] = {{58, 50}, {66, 58}, {82, 40}};
  stroke_polyline(canvas, check, 3, 0x49C97C);
  Contour inner = circle_contour(104, 52, 7.2f);
  // Reversing the inner circle gives it the opposite winding, so it cuts a hole and the fill is a
  // ring.
  std::reverse(inner.begin(), inner.end());
  const Contour ring[2] = {circle_contour(104, 52, 10.4f), inner};
  fill_polygon(canvas, ring, 0x93A2B5);
  // The inner triangle runs the other way round from the outer one, so it is cut out and only a
  // triangular frame is filled.
  const Contour warning[2] = {{{104, 4}, {117, 28}, {91, 28}}, {{95, 25.5f}, {113, 25.5f}, {104, 9}}};
  fill_polygon(canvas, warning, 0xF0C24C);
  const std::uint32_t block[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x000000};
  // The 3 x 2 block covers the 24 x 8 rectangle. The scale is 8, the larger of 24/3 and 8/2, so
  // the 16 scaled rows are cropped to the middle 8.
  draw_pixels_scaled(canvas, {60, 62, 24, 8}, {3, 2, block});
  expect_golden(canvas, "formen.png");
}

TEST(Golden, LogoInTheHeader) {
  Leinwand canvas(110, 44);
  // A logo 34 high at y 5 leaves 5 rows free above and below on the 44-row canvas.
  draw_image(canvas, logo_at_height(34), 6, 5);
  expect_golden(canvas, "logo_34.png");
}

TEST(Golden, ParagraphOfText) {
  if (!pinned_fonts()) GTEST_SKIP() << "not the DejaVu 2.37 files the picture was drawn with";
  Ergebnis<Schriften> fonts = load_ui_fonts_from({"/usr/share/fonts/truetype/dejavu"});
  ASSERT_TRUE(fonts.ok()) << fonts.fehler();
  Leinwand canvas(280, 120);
  const float title_top = 6;
  // The baseline is title_top plus the font's scaled ascent, so the tallest glyphs start near row
  // 6.
  draw_glyphs(*fonts, canvas, FontStyle::SansBold, 17, 0, 8, title_top + scaled_ascent(*fonts, FontStyle::SansBold, 17),
              "Ready to measure", 0xE8EEF6);
  const std::vector<std::string> lines = layout_text(
      *fonts, FontStyle::Sans, 13,
      "The run measures the processor, the graphics card and the drives, then sends its record. Wave To AV.", 262);
  // Each wrapped line is drawn 18 pixels below the one before.
  float top = 32;
  for (const std::string& line : lines) {
    draw_glyphs(*fonts, canvas, FontStyle::Sans, 13, 0, 8.4f, top + scaled_ascent(*fonts, FontStyle::Sans, 13), line,
                0xB7C3D2);
    top += 18;
  }
  draw_glyphs(*fonts, canvas, FontStyle::SansBold, 9.5f, 0.9f, 8, 100, "COMPUTED", 0xFFB13C);
  // fit_text shortens the monospaced line to at most 180 wide. The string holds multi-byte UTF-8
  // characters, so the picture depends on how they are drawn.
  draw_glyphs(*fonts, canvas, FontStyle::Mono, 11.5f, 0, 90, 112,
              fit_text(*fonts, FontStyle::Mono, 11.5f, "client 1.1.2 · method 23 · Größe", 180), 0x93A2B5);
  expect_golden(canvas, "absatz.png");
}

}  // namespace
}  // namespace quorvalen
