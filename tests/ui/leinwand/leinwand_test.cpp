/*
 * Checks the canvas drawing primitives one by one: rectangle edge rounding, the blending
 * arithmetic, the polygon rasteriser's coverage, winding, clipping and resistance to bad
 * coordinates, and then circles, rounded rectangles, lines, images, masks and scaled pixel blocks.
 * Most tests draw white on a zeroed canvas and read the result back through inked_area, which
 * turns each pixel's blue byte into coverage. Expected words are worked out by hand from the
 * rounding the cases show. Two tests also check that the canvas's rasteriser member is left null
 * when nothing needed it.
 */
#include "ui/leinwand/leinwand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvalen {
namespace {

// The top byte is zero, like every word the canvas stores.
constexpr std::uint32_t WHITE = 0x00FFFFFF;

// A new canvas holds the background 0x0008090D, so it is zeroed here to make a pixel's value equal
// its coverage times 255.
Leinwand black_canvas(std::uint32_t w, std::uint32_t h) {
  Leinwand canvas(w, h);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
  return canvas;
}

// Pixels are row-major, width words per row; there is no bounds check.
std::uint32_t at(const Leinwand& c, std::uint32_t x, std::uint32_t y) { return c.pixels[y * c.width + x]; }

// Coverage of a white shape on black, summed over the canvas in pixels.
double inked_area(const Leinwand& c) {
  double sum = 0;
  // White on black gives all three channels the same value, so the blue byte alone is the
  // coverage. A half-covered 0x808080 adds 128/255, about 0.502.
  for (std::uint32_t p : c.pixels) sum += (p & 0xFF) / 255.0;
  return sum;
}

TEST(Canvas, NewCanvasHasTheBackgroundAndNoRasteriser) {
  Leinwand canvas(3, 2);
  EXPECT_EQ(canvas.pixels, std::vector<std::uint32_t>(6, 0x0008090D));
  EXPECT_EQ(canvas.rasteriser, nullptr);
}

TEST(FillRect, EdgesRoundToWholePixels) {
  struct Case {
    Rect rect;
    std::uint32_t first_column, end_column;  // filled columns of row 0
  };
  // Edges are rounded and clipped to the 20 columns. {-5, 10} clips to columns 0 to 4 and {18,
  // 100} to 18 and 19. A negative width, a NaN or infinite edges fill nothing.
  const Case cases[] = {
      {{10.5f, 0, 1, 1}, 11, 12},                         // 10.5 rounds to 11, 11.5 to 12
      {{-5, 0, 10, 1}, 0, 5},     {{3, 0, -2, 1}, 0, 0},  // negative width
      {{18, 0, 100, 1}, 18, 20},  {{NAN, 0, 4, 1}, 0, 0}, {{-INFINITY, 0, INFINITY, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    Leinwand canvas = black_canvas(20, 2);
    fill_rect(canvas, c.rect, 0xABCDEF);
    for (std::uint32_t x = 0; x < 20; ++x) {
      const bool filled = x >= c.first_column && x < c.end_column;
      EXPECT_EQ(at(canvas, x, 0), filled ? 0xABCDEFu : 0u) << c.rect.x << " " << c.rect.w << " column " << x;
      EXPECT_EQ(at(canvas, x, 1), 0u);
    }
  }
}

TEST(BlendPixel, BlendsOnTheStoredChannels) {
  struct Case {
    std::uint32_t pixel, colour;
    float a;
    std::uint32_t expected;
  };
  // Each channel moves toward the colour by the coverage. In the last case red gives 255 x 0.75 =
  // 191.25, which rounds to 0xBF, and blue gives 63.75, which rounds to 0x40. Zero or negative
  // coverage leaves the pixel as it was.
  const Case cases[] = {
      {0x000000, WHITE, 0.5f, 0x808080},         // 127.5 rounds to 128
      {0x000000, 0x12345678, 1.0f, 0x12345678},  // full coverage writes the word as given
      {0x102030, WHITE, 0.0f, 0x102030},        {0x102030, WHITE, -1.0f, 0x102030},
      {0xFF0000, 0x0000FF, 0.25f, 0xBF0040},
  };
  for (const Case& c : cases) {
    Leinwand canvas = black_canvas(1, 1);
    canvas.pixels[0] = c.pixel;
    blend_pixel(canvas, 0, 0, c.colour, c.a);
    EXPECT_EQ(canvas.pixels[0], c.expected) << std::hex << c.pixel << " " << c.a;
  }
  Leinwand canvas = black_canvas(2, 2);
  // Points outside the canvas on any side are ignored.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) blend_pixel(canvas, x, y, WHITE, 1.0f);
  EXPECT_EQ(canvas.pixels, std::vector<std::uint32_t>(4, 0u));
}

TEST(BlendAll, DarkensTowardsTheBackdrop) {
  Leinwand canvas = black_canvas(2, 1);
  canvas.pixels = {WHITE, 0x00000000};
  // Each channel moves 62% of the way to the backdrop. For white, 255 - 0.62 x (255 - 8) = 101.86
  // rounds to 0x66. For black, 0.62 x 13 = 8.06 rounds to 0x08.
  blend_all(canvas, 0x0008090D, 0.62f);
  EXPECT_EQ(canvas.pixels[0], 0x00666669u);
  EXPECT_EQ(canvas.pixels[1], 0x00050608u);
}

TEST(FillPolygon, CoverageFollowsTheArea) {
  // A square from 0.5 to 3.5 covers pixel (0,0) by 0.5 x 0.5, giving 0x40, and pixel (1,0) by 1 x
  // 0.5, giving 0x80.
  const Contour square = {{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}, {0.5f, 3.5f}};
  Leinwand canvas = black_canvas(5, 5);
  fill_polygon(canvas, std::span(&square, 1), WHITE);
  EXPECT_EQ(at(canvas, 0, 0), 0x404040u);  // a quarter
  EXPECT_EQ(at(canvas, 1, 0), 0x808080u);  // a half
  EXPECT_EQ(at(canvas, 2, 2), WHITE);
  EXPECT_EQ(at(canvas, 4, 4), 0u);

  struct Shape {
    const char* name;
    Contour points;
    double area;
  };
  // The triangle's area is half the cross product of its edge vectors (25.6, 4.4) and (7.1, 23.5).
  // The clockwise square shows that a single contour fills whichever way it runs.
  const Shape shapes[] = {
      {"triangle", {{2.3f, 1.7f}, {27.9f, 6.1f}, {9.4f, 25.2f}}, 0.5 * std::abs(25.6 * 23.5 - 7.1 * 4.4)},
      {"thin sliver", {{1, 1}, {29, 2}, {29, 2.5f}}, 0.5 * 28 * 0.5},
      {"clockwise square", {{4, 4}, {4, 20}, {20, 20}, {20, 4}}, 256},
  };
  for (const Shape& s : shapes) {
    Leinwand c = black_canvas(32, 32);
    fill_polygon(c, std::span(&s.points, 1), WHITE);
    // Each pixel rounds its coverage to 1/255.
    EXPECT_NEAR(inked_area(c), s.area, 0.1) << s.name;
  }
}

TEST(FillPolygon, WindingDecidesOverlaps) {
  const Contour outer = {{2, 2}, {14, 2}, {14, 14}, {2, 14}};
  const Contour inner_same = {{6, 6}, {10, 6}, {10, 10}, {6, 10}};
  const Contour inner_opposite = {{6, 6}, {6, 10}, {10, 10}, {10, 6}};
  Leinwand same = black_canvas(16, 16);
  const Contour both_same[] = {outer, inner_same};
  // An inner square running the same way only raises the winding count, so it stays filled: 12 x
  // 12 = 144. All edges lie on whole pixels, so every pixel is 0 or 1 and an exact comparison
  // holds.
  fill_polygon(same, both_same, WHITE);
  EXPECT_EQ(at(same, 8, 8), WHITE);
  EXPECT_EQ(inked_area(same), 144.0);

  Leinwand hole = black_canvas(16, 16);
  const Contour with_hole[] = {outer, inner_opposite};
  // With the opposite winding the inner 4 x 4 is cut out.
  fill_polygon(hole, with_hole, WHITE);
  EXPECT_EQ(at(hole, 8, 8), 0u);
  EXPECT_EQ(at(hole, 3, 3), WHITE);
  EXPECT_EQ(inked_area(hole), 144.0 - 16.0);
}

TEST(FillPolygon, NothingUsableDrawsNothing) {
  Leinwand canvas = black_canvas(8, 8);
  // The cases are an empty contour, NaN points, a single point and a segment with no area.
  const Contour cases[] = {{}, {{NAN, NAN}, {NAN, 1}}, {{3, 3}}, {{1, 1}, {6, 6}}};
  for (const Contour& c : cases) fill_polygon(canvas, std::span(&c, 1), WHITE);
  EXPECT_EQ(inked_area(canvas), 0.0);
}

// A shape cut by the canvas edges looks like the same part of it on a canvas large enough to
// hold it, up to float rounding at the cut.
TEST(FillPolygon, ShapesBeyondTheCanvasAreCutExactly) {
  const Contour shapes[] = {
      {{-40.3f, -12.2f}, {61.7f, 20.4f}, {13.1f, 75.6f}},
      {{50, -30}, {130, 50}, {50, 130}, {-30, 50}},
      {{-20.5f, 10.25f}, {120.5f, 10.25f}, {120.5f, 30.75f}, {-20.5f, 30.75f}},
  };
  for (const Contour& shape : shapes) {
    Leinwand small = black_canvas(100, 100);
    fill_polygon(small, std::span(&shape, 1), WHITE);
    Contour moved = shape;
    // The same shape moved 100 pixels right and down on a 300 x 300 canvas lies wholly inside it.
    // Each clipped pixel must match its moved twin within 1/255.
    for (Point& p : moved) p = {p.x + 100, p.y + 100};
    Leinwand large = black_canvas(300, 300);
    fill_polygon(large, std::span(&moved, 1), WHITE);
    for (std::uint32_t y = 0; y < 100; ++y) {
      for (std::uint32_t x = 0; x < 100; ++x) {
        ASSERT_NEAR(int(at(small, x, y) & 0xFF), int(at(large, x + 100, y + 100) & 0xFF), 1) << x << "," << y;
      }
    }
  }
}

TEST(FillPolygon, InfiniteAndHugeCoordinatesNeverSizeTheGrid) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Contour points;
    double area;  // inked on a 40 x 30 canvas
  };
  // The expected areas are the part of each shape inside 40 x 30: the quadrant from (10,10) gives
  // 30 x 20, the huge square covers all 1200 pixels, and the half plane left of x 20 gives 20 x
  // 30.
  const Case cases[] = {
      {"quadrant to infinity", {{10, 10}, {inf, 10}, {inf, inf}, {10, inf}}, 30.0 * 20.0},
      {"huge square", {{-3e30f, -3e30f}, {3e30f, -3e30f}, {3e30f, 3e30f}, {-3e30f, 3e30f}}, 1200.0},
      {"left half plane", {{-inf, -inf}, {20, -inf}, {20, inf}, {-inf, inf}}, 20.0 * 30.0},
      {"far away", {{1e9f, 1e9f}, {2e9f, 1e9f}, {2e9f, 2e9f}}, 0.0},
  };
  for (const Case& c : cases) {
    Leinwand canvas = black_canvas(40, 30);
    fill_polygon(canvas, std::span(&c.points, 1), WHITE);
    EXPECT_NEAR(inked_area(canvas), c.area, 0.01) << c.name;
    // When a rasteriser was made, its grid is never larger than the canvas, however far the points
    // reach.
    if (canvas.rasteriser) {
      EXPECT_LE(canvas.rasteriser->width(), 40u) << c.name;
      EXPECT_LE(canvas.rasteriser->height(), 30u) << c.name;
    }
  }
}

TEST(FillCircle, OutlinePointsGrowWithTheRadius) {
  struct Case {
    float r;
    std::size_t points;
  };
  // Even a zero or NaN radius gives at least 12 outline points.
  for (Case c : {Case{2, 12}, {10, 16}, {200, 160}, {0, 12}, {NAN, 12}}) {
    EXPECT_EQ(circle_contour(0, 0, c.r).size(), c.points) << c.r;
  }
  Leinwand canvas = black_canvas(40, 40);
  fill_circle(canvas, 20, 20, 12, WHITE);
  // The 20-gon inscribed in the circle.
  EXPECT_NEAR(inked_area(canvas), 0.5 * 20 * 144 * std::sin(2 * M_PI / 20), 0.1);
  EXPECT_EQ(at(canvas, 20, 20), WHITE);
}

TEST(FillRoundedRect, RadiusIsLimitedByTheShortSide) {
  // 20 x 10 with radius 100 rounds with r = 5: the band starts at column 5, corners are partial.
  Leinwand canvas = black_canvas(30, 14);
  // Radius 100 is limited to 5, half the short side of 10. Column 7 = 2 + 5 is where the full top
  // row begins, the corner pixel (2,2) stays empty, and the arc pixels are partly covered.
  fill_rounded_rect(canvas, {2, 2, 20, 10}, 100, WHITE);
  EXPECT_EQ(at(canvas, 7, 2), WHITE);
  EXPECT_EQ(at(canvas, 2, 2), 0u);
  for (auto [x, y] : {std::pair{6u, 2u}, {3u, 3u}, {2u, 7u}}) {
    EXPECT_GT(at(canvas, x, y) & 0xFF, 0u) << x << "," << y;
    EXPECT_LT(at(canvas, x, y) & 0xFF, 255u) << x << "," << y;
  }
  // The area is the rectangle minus four 5 x 5 corner squares, plus four quarter arcs of four
  // steps each. Each step is a triangle of 0.5 x 25 x sin(π/8).
  const double quarter_polygon = 4 * 0.5 * 25 * std::sin(M_PI / 2 / 4) * 4;  // four 4-step arcs
  EXPECT_NEAR(inked_area(canvas), 200 - 4 * 25 + quarter_polygon, 0.2);

  // With a radius that rounds to 0 it is a plain rectangle, no pixel blended.
  Leinwand plain = black_canvas(30, 14);
  // A radius of 0.4 rounds to 0, so the result matches fill_rect exactly and no rasteriser is
  // made.
  fill_rounded_rect(plain, {2.4f, 2, 20, 10}, 0.4f, WHITE);
  Leinwand rect = black_canvas(30, 14);
  fill_rect(rect, {2.4f, 2, 20, 10}, WHITE);
  EXPECT_EQ(plain.pixels, rect.pixels);
  EXPECT_EQ(plain.rasteriser, nullptr);
}

TEST(Lines, DegenerateSegmentsDrawNothingButTheJoint) {
  Leinwand canvas = black_canvas(20, 20);
  // A segment of zero length draws nothing.
  draw_line(canvas, 5, 5, 5, 5, 4, WHITE);
  EXPECT_EQ(inked_area(canvas), 0.0);

  const Point same[3] = {{10, 10}, {10, 10}, {10, 10}};
  // Three coincident points with width 6 draw exactly a disc of radius 3 at the joint.
  stroke_polyline(canvas, same, 6, WHITE);
  Leinwand disc = black_canvas(20, 20);
  fill_circle(disc, 10, 10, 3, WHITE);
  EXPECT_EQ(canvas.pixels, disc.pixels);
}

TEST(Lines, SquareEndsInAnyDirection) {
  for (bool reversed : {false, true}) {
    Leinwand canvas = black_canvas(20, 10);
    if (reversed) {
      draw_line(canvas, 17, 5, 3, 5, 4, WHITE);
    } else {
      draw_line(canvas, 3, 5, 17, 5, 4, WHITE);
    }
    // Width 4 around y 5 fills rows 3 to 6 from x 3 up to 17, 56 pixels in all. The ends stop at
    // the endpoints in either direction.
    EXPECT_EQ(inked_area(canvas), 14.0 * 4.0);
    EXPECT_EQ(at(canvas, 3, 3), WHITE);
    EXPECT_EQ(at(canvas, 2, 3), 0u);
    EXPECT_EQ(at(canvas, 16, 6), WHITE);
    EXPECT_EQ(at(canvas, 17, 6), 0u);
  }
}

TEST(DrawImage, AlphaDecidesWhatIsTouched) {
  // The three pixels are red with alpha 0, green with alpha 255 and blue with alpha 128. Alpha 0
  // leaves 0x111111, full alpha writes green, and 128 on black gives 0x80.
  PngBild image{{255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 128}, 3, 1};
  Leinwand canvas = black_canvas(4, 1);
  canvas.pixels = {0x111111, 0x222222, 0x000000, 0x444444};
  draw_image(canvas, image, 0, 0);
  EXPECT_EQ(canvas.pixels, (std::vector<std::uint32_t>{0x111111, 0x00FF00, 0x000080, 0x444444}));
  draw_image(canvas, image, -2, 0);  // only the half-transparent blue lands, on 0x111111
  // 0x11 = 17 blended with alpha 128/255 gives red 8.47, which rounds to 8, and blue 17 + 238 x
  // 0.502, which rounds to 136 = 0x88.
  EXPECT_EQ(canvas.pixels[0], 0x080888u);
  draw_image(canvas, image, 2, 5);
  EXPECT_EQ(canvas.pixels[3], 0x444444u);
}

TEST(DrawMask, BlendsThroughTheCoverage) {
  const std::uint8_t bytes[] = {0, 255, 128, 51};
  Leinwand canvas = black_canvas(3, 3);
  // The mask bytes are coverage for the colour: 128 gives 0x80 and 51 gives 0x33, while 0 leaves
  // the pixel untouched.
  draw_mask(canvas, {2, 2, bytes}, 1, 1, 0x00FF0000);
  EXPECT_EQ(at(canvas, 1, 1), 0u);
  EXPECT_EQ(at(canvas, 2, 1), 0x00FF0000u);
  EXPECT_EQ(at(canvas, 1, 2), 0x00800000u);
  EXPECT_EQ(at(canvas, 2, 2), 0x00330000u);
  draw_mask(canvas, {2, 2, bytes}, -1, -1, 0x000000FF);  // only the last byte (51) lands
  EXPECT_EQ(at(canvas, 0, 0), 0x00000033u);
  draw_mask(canvas, {2, 2, bytes}, 2, 2, 0x000000FF);  // 0 lands on (2, 2); the rest is outside
  EXPECT_EQ(at(canvas, 2, 2), 0x00330000u);
}

TEST(DrawPixelsScaled, CoversTheRectangleCentredAndCropped) {
  std::vector<std::uint32_t> block(16 * 9);
  for (std::uint32_t y = 0; y < 9; ++y) {
    // Each source pixel carries its column in the green byte and its row in the blue byte, under a
    // full top byte.
    for (std::uint32_t x = 0; x < 16; ++x) block[y * 16 + x] = 0xFF000000u | x << 8 | y;
  }
  Leinwand canvas = black_canvas(120, 120);
  canvas.pixels.assign(canvas.pixels.size(), 0x00ABCDEF);
  draw_pixels_scaled(canvas, {10, 10, 100, 100}, {16, 9, block});
  // The scale is 100 / 9: nine source rows fill the height, the middle nine columns the width.
  for (std::uint32_t y = 0; y < 120; ++y) {
    for (std::uint32_t x = 0; x < 120; ++x) {
      const bool inside = x >= 10 && x < 110 && y >= 10 && y < 110;
      if (!inside) {
        ASSERT_EQ(at(canvas, x, y), 0x00ABCDEFu);
      } else {
        // The stored words drop the source's top byte.
        ASSERT_EQ(at(canvas, x, y) >> 24, 0u);
      }
    }
  }
  // Scaled by 100/9 the block is about 178 wide, so 9 columns fit, starting 3.5 columns in. The
  // corners show columns 3 and 12 and the centre shows column 8, row 4.
  EXPECT_EQ(at(canvas, 10, 10), (3u << 8) | 0);
  EXPECT_EQ(at(canvas, 109, 109), (12u << 8) | 8);
  EXPECT_EQ(at(canvas, 60, 60), (8u << 8) | 4);

  Leinwand untouched = black_canvas(4, 4);
  // A source span shorter than 16 x 9 words, or a rectangle of zero height, draws nothing.
  draw_pixels_scaled(untouched, {0, 0, 4, 4}, {16, 9, std::span(block).first(10)});
  draw_pixels_scaled(untouched, {0, 0, 4, 0}, {16, 9, block});
  EXPECT_EQ(inked_area(untouched), 0.0);
}

TEST(ScaleImage, ColourIsWeightedByAlpha) {
  const PngBild red_and_clear{{255, 0, 0, 255, 0, 0, 255, 0}, 2, 1};
  const PngBild one = scale_image(red_and_clear, 1, 1);
  // The alpha averages to 127.5, which rounds to 128. The colour is weighted by alpha, so the
  // clear pixel does not darken the red.
  EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{255, 0, 0, 128}));

  // 3 x 1 to 2 x 1: the middle pixel is split between both.
  const PngBild ramp{{0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255}, 3, 1};
  // Each output pixel spans 1.5 source pixels: (0 + 0.5 x 90) / 1.5 = 30 and (0.5 x 90 + 180) /
  // 1.5 = 150.
  EXPECT_EQ(scale_image(ramp, 2, 1).pixels, (std::vector<std::uint8_t>{30, 30, 30, 255, 150, 150, 150, 255}));

  const PngBild clear{{10, 20, 30, 0}, 1, 1};
  // A fully clear source scales to all-zero bytes, and a zero width gives no pixels.
  EXPECT_EQ(scale_image(clear, 2, 2).pixels, std::vector<std::uint8_t>(16, 0));
  EXPECT_TRUE(scale_image(ramp, 0, 5).pixels.empty());
}

}  // namespace
}  // namespace quorvalen
