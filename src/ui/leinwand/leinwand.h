// The window's software canvas: 32-bit pixels 0x00RRGGBB, top row first, and every drawing
// operation the views build on. Anti-aliased shapes go through the outline rasteriser; all
// blending works on the stored 8-bit channels (no gamma, no premultiplied pixels), and the
// geometry is computed in 32-bit floats, rounding halves away from zero.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ui/leinwand/raster.h"

namespace quorvalen {

// Every pixel of a new canvas.
inline constexpr std::uint32_t CANVAS_BACKGROUND = 0x0008090D;

struct Leinwand {
  Leinwand() = default;
  Leinwand(std::uint32_t width, std::uint32_t height);

  std::vector<std::uint32_t> pixels;
  // Made by the first fill and kept, so that later fills reuse its buffer.
  std::unique_ptr<Rasterisierer> rasteriser;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// An RGBA image: 4 bytes per pixel (R, G, B, A), top row first.
struct PngBild {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct Point {
  float x = 0, y = 0;
};

// Closed implicitly from the last point back to the first.
using Contour = std::vector<Point>;

// One byte per pixel, 0 no coverage to 255 full coverage; row-major.
struct CoverageMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> coverage;
};

// Words 0x..RRGGBB whose top byte is ignored; row-major.
struct PixelBlock {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint32_t> words;
};

// Sets every pixel of the rectangle, its edges rounded to whole pixels; no blending.
void fill_rect(Leinwand& canvas, Rect rect, std::uint32_t colour);

// Blends the colour into one pixel with weight a; a >= 1 writes the colour word as given.
void blend_pixel(Leinwand& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, float a);

// Anti-aliased fill of the contours; the bounding rectangle sizes the coverage grid. Contours
// wound the same way cover their overlap once, opposite ones cut a hole.
void fill_path(Leinwand& canvas, std::span<const Contour> contours, Rect bounds, std::uint32_t colour);
void fill_polygon(Leinwand& canvas, std::span<const Contour> contours, std::uint32_t colour);
void fill_circle(Leinwand& canvas, float cx, float cy, float r, std::uint32_t colour);
void fill_rounded_rect(Leinwand& canvas, Rect rect, float radius, std::uint32_t colour);

// A segment of the given width with square ends.
void draw_line(Leinwand& canvas, float x0, float y0, float x1, float y1, float width, std::uint32_t colour);
// The open line p0-p1-p2 with a round joint at p1 and no end caps.
void stroke_polyline(Leinwand& canvas, const Point (&points)[3], float width, std::uint32_t colour);

// The points of a disc's outline: 1.6 per pixel of radius, 12 to 160 of them.
Contour circle_contour(float cx, float cy, float r);

void draw_image(Leinwand& canvas, const PngBild& image, std::int32_t x, std::int32_t y);
void draw_mask(Leinwand& canvas, CoverageMask mask, std::int32_t x, std::int32_t y, std::uint32_t colour);

// Scales the block to cover the rectangle, centred and cropped, nearest neighbour.
void draw_pixels_scaled(Leinwand& canvas, Rect rect, PixelBlock block);

// Area-average resampling in which colour is weighted by alpha, so transparent pixels lend
// no colour to the edges.
PngBild scale_image(const PngBild& image, std::uint32_t new_width, std::uint32_t new_height);

// Blends the colour into every pixel with weight a.
void blend_all(Leinwand& canvas, std::uint32_t colour, float a);

}  // namespace quorvalen
