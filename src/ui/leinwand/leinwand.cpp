/*
 * Builds the canvas and its plain operations: the unblended rectangle fill, the single-pixel blend
 * and the whole-canvas blend. Each writes the pixel vector directly and clips against width and
 * height.
 */
#include "ui/leinwand/leinwand.h"

#include <algorithm>
#include <cmath>

#include "ui/leinwand/mischen.h"
#include "ui/leinwand/zahlen.h"

namespace quorvalen {

Leinwand::Leinwand(std::uint32_t w, std::uint32_t h)
    : pixels(static_cast<std::size_t>(w) * h, CANVAS_BACKGROUND), width(w), height(h) {}

// Both edges are rounded, and the width comes from the rounded right edge. Example: x = 2.5, w = 1
// rounds to x0 = 3 and x1 = round(3.5) = 4, so exactly one column is filled. Negative sizes become
// empty.
void fill_rect(Leinwand& canvas, Rect rect, std::uint32_t colour) {
  const float x0 = std::round(rect.x);
  const float y0 = std::round(rect.y);
  const float x1 = x0 + max_f(std::round(rect.x + rect.w) - x0, 0.0f);
  const float y1 = y0 + max_f(std::round(rect.y + rect.h) - y0, 0.0f);
  const std::uint32_t col_begin = std::min(saturate_u32(max_f(x0, 0.0f)), canvas.width);
  const std::uint32_t col_end = std::min(saturate_u32(max_f(x1, 0.0f)), canvas.width);
  const std::uint32_t row_begin = std::min(saturate_u32(max_f(y0, 0.0f)), canvas.height);
  const std::uint32_t row_end = std::min(saturate_u32(max_f(y1, 0.0f)), canvas.height);
  if (col_begin >= col_end) return;
  for (std::uint32_t row = row_begin; row < row_end; ++row) {
    std::uint32_t* line = &canvas.pixels[static_cast<std::size_t>(row) * canvas.width];
    std::fill(line + col_begin, line + col_end, colour);
  }
}

void blend_pixel(Leinwand& canvas, std::int32_t x, std::int32_t y, std::uint32_t colour, float a) {
  // !(a > 0) also turns away a NaN weight.
  if (!(a > 0.0f) || x < 0 || y < 0) return;
  if (static_cast<std::uint32_t>(x) >= canvas.width || static_cast<std::uint32_t>(y) >= canvas.height) return;
  std::uint32_t& pixel = canvas.pixels[static_cast<std::size_t>(y) * canvas.width + static_cast<std::uint32_t>(x)];
  pixel = a >= 1.0f ? colour : blend_word(pixel, colour, a);
}

void blend_all(Leinwand& canvas, std::uint32_t colour, float a) {
  // With one colour and one weight each channel's result depends on its old value alone:
  // blended once per value into a table, a whole-window dimming costs a lookup per channel.
  std::uint32_t table[3][256];
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = 16 - 8 * channel;
    for (std::uint32_t value = 0; value < 256; ++value) {
      // Each entry keeps only its own channel's byte, so OR-ing the three lookups rebuilds the
      // word with a zero top byte.
      table[channel][value] = blend_word(value << shift, colour, a) & (0xFFu << shift);
    }
  }
  for (std::uint32_t& pixel : canvas.pixels) {
    pixel = table[0][(pixel >> 16) & 0xFFu] | table[1][(pixel >> 8) & 0xFFu] | table[2][pixel & 0xFFu];
  }
}

}  // namespace quorvalen
