// Pixel images on the canvas: RGBA images, coverage masks, scaled pixel blocks, resampling.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/leinwand/leinwand.h"
#include "ui/leinwand/mischen.h"
#include "ui/leinwand/zahlen.h"

namespace quorvalen {

// Each RGBA pixel is packed into 0x00RRGGBB and placed at (x + column, y + row), with positions
// worked out in 64 bits so that negative or far offsets cannot overflow. Pixels that fall off the
// canvas are skipped one by one, so an image partly outside still draws its visible part.
void draw_image(Leinwand& canvas, const PngBild& image, std::int32_t x, std::int32_t y) {
  for (std::uint32_t r = 0; r < image.height; ++r) {
    const std::int64_t ty = static_cast<std::int64_t>(y) + r;
    if (ty < 0 || ty >= canvas.height) continue;
    const std::uint8_t* source = &image.pixels[static_cast<std::size_t>(r) * image.width * 4];
    std::uint32_t* target = &canvas.pixels[static_cast<std::size_t>(ty) * canvas.width];
    for (std::uint32_t c = 0; c < image.width; ++c) {
      const std::uint8_t* px = source + static_cast<std::size_t>(c) * 4;
      // A fully transparent pixel leaves the canvas untouched, so it is skipped before the
      // position is even checked.
      if (px[3] == 0) continue;
      const std::int64_t tx = static_cast<std::int64_t>(x) + c;
      if (tx < 0 || tx >= canvas.width) continue;
      const std::uint32_t colour = std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
      const float a = static_cast<float>(px[3]) / 255.0f;
      // Alpha 255 gives exactly 1.0, so opaque pixels are copied unblended; any other alpha blends
      // with weight alpha / 255.
      target[tx] = a >= 1.0f ? colour : blend_word(target[tx], colour, a);
    }
  }
}

namespace {

// m / 255 for every coverage byte, divided once instead of per pixel.
struct CoverageWeights {
  // Indexed by the coverage byte: weight[128] is 128 / 255, about 0.502.
  float weight[256];
  CoverageWeights() {
    for (int m = 0; m < 256; ++m) weight[m] = static_cast<float>(m) / 255.0f;
  }
};

const CoverageWeights COVERAGE_WEIGHTS;

}  // namespace

// A mask whose coverage is shorter than width × height draws nothing. Example of the column cut:
// with x = -3, canvas width 10 and mask width 20, first = 3 and end = min(20, 13) = 13, so c runs
// from 3 to 12 and lands on canvas columns 0 to 9.
void draw_mask(Leinwand& canvas, CoverageMask mask, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if (mask.coverage.size() < static_cast<std::size_t>(mask.width) * mask.height) return;
  // Columns outside the canvas are cut off once instead of per byte.
  const std::int64_t first = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
  const std::int64_t end = std::min<std::int64_t>(mask.width, static_cast<std::int64_t>(canvas.width) - x);
  for (std::uint32_t r = 0; r < mask.height; ++r) {
    const std::int64_t ty = static_cast<std::int64_t>(y) + r;
    if (ty < 0 || ty >= canvas.height) continue;
    const std::uint8_t* source = &mask.coverage[static_cast<std::size_t>(r) * mask.width];
    std::uint32_t* target = &canvas.pixels[static_cast<std::size_t>(ty) * canvas.width];
    for (std::int64_t c = first; c < end; ++c) {
      const std::uint8_t m = source[c];
      if (m == 0) continue;
      std::uint32_t& pixel = target[x + c];
      // Full coverage writes the colour word exactly; partial coverage blends it with weight m /
      // 255.
      pixel = m == 255 ? colour : blend_word(pixel, colour, COVERAGE_WEIGHTS.weight[m]);
    }
  }
}

// The scale s is the larger of the two ratios, so the block covers the whole rectangle, and ox /
// oy centre the overshoot. Example: a 4 × 2 block in an 8 × 8 rectangle gives s = max(2, 4) = 4
// and ox = (16 − 8) / 2 = 4. Column 0 samples floor(4.5 / 4) = 1 and column 7 samples floor(11.5 /
// 4) = 2, so only the middle source columns show. Nothing is drawn for an empty or short block, or
// for a rectangle that rounds to no area.
void draw_pixels_scaled(Leinwand& canvas, Rect rect, PixelBlock block) {
  const std::uint32_t pw = block.width;
  const std::uint32_t ph = block.height;
  if (pw == 0 || ph == 0 || block.words.size() < static_cast<std::size_t>(pw) * ph) return;
  const float x0 = std::round(rect.x);
  const float y0 = std::round(rect.y);
  const float dw = max_f(std::round(rect.x + rect.w) - x0, 0.0f);
  const float dh = max_f(std::round(rect.y + rect.h) - y0, 0.0f);
  const float s = max_f(dw / static_cast<float>(pw), dh / static_cast<float>(ph));
  // Written as !(s > 0) so that a NaN scale also returns.
  if (!(s > 0.0f) || dw == 0.0f || dh == 0.0f) return;
  const float ox = (static_cast<float>(pw) * s - dw) * 0.5f;
  const float oy = (static_cast<float>(ph) * s - dh) * 0.5f;
  const std::int64_t left = saturate_i32(x0);
  const std::int64_t top = saturate_i32(y0);
  // Only the destination pixels that lie on the canvas are visited.
  const std::int64_t col_begin = std::max<std::int64_t>(0, -left);
  const std::int64_t col_end = std::min<std::int64_t>(saturate_u32(dw), canvas.width - left);
  const std::int64_t row_begin = std::max<std::int64_t>(0, -top);
  const std::int64_t row_end = std::min<std::int64_t>(saturate_u32(dh), canvas.height - top);
  // Every row takes its source columns from the same places.
  std::vector<std::uint32_t> source_column;
  for (std::int64_t i = col_begin; i < col_end; ++i) {
    // The clamp to pw - 1 keeps float rounding at the far edge from indexing past the row.
    source_column.push_back(std::min(saturate_u32(std::floor((static_cast<float>(i) + 0.5f + ox) / s)), pw - 1));
  }
  for (std::int64_t j = row_begin; j < row_end; ++j) {
    const std::uint32_t sy = std::min(saturate_u32(std::floor((static_cast<float>(j) + 0.5f + oy) / s)), ph - 1);
    const std::uint32_t* source = &block.words[static_cast<std::size_t>(sy) * pw];
    std::uint32_t* target = &canvas.pixels[static_cast<std::size_t>(top + j) * canvas.width + left + col_begin];
    // The top byte is cleared, so the canvas keeps its 0x00RRGGBB form whatever the block's top
    // byte held.
    for (std::size_t k = 0; k < source_column.size(); ++k) target[k] = source[source_column[k]] & 0x00FFFFFFu;
  }
}

// Output pixel (i, j) averages the source rectangle [i·sx, (i+1)·sx) × [j·sy, (j+1)·sy). Each
// overlapped source pixel is weighted by its overlap area, and its colour is also weighted by its
// alpha. Example: shrinking an opaque red pixel next to a transparent one (2 × 1 to 1 × 1) gives
// sr = 255, sa = 1 and weights = 2, so the result is pure red with alpha 128. A zero target size
// yields an image with no pixels.
PngBild scale_image(const PngBild& image, std::uint32_t wd, std::uint32_t hd) {
  PngBild out;
  out.width = wd;
  out.height = hd;
  out.pixels.assign(static_cast<std::size_t>(wd) * hd * 4, 0);
  const std::uint32_t sw = image.width;
  const std::uint32_t sh = image.height;
  const float sx = static_cast<float>(sw) / static_cast<float>(wd);
  const float sy = static_cast<float>(sh) / static_cast<float>(hd);
  for (std::uint32_t j = 0; j < hd; ++j) {
    const float y0 = static_cast<float>(j) * sy;
    // The window's far edge is cut to the image, so the last row and column never reach past it.
    const float y1 = min_f(static_cast<float>(j + 1) * sy, static_cast<float>(sh));
    const std::uint32_t j0 = saturate_u32(std::floor(y0));
    if (y1 <= static_cast<float>(j0) || j0 >= sh) continue;
    for (std::uint32_t i = 0; i < wd; ++i) {
      const float x0 = static_cast<float>(i) * sx;
      const float x1 = min_f(static_cast<float>(i + 1) * sx, static_cast<float>(sw));
      const std::uint32_t i0 = saturate_u32(std::floor(x0));
      if (i0 >= sw || x1 <= static_cast<float>(i0)) continue;
      float sr = 0, sg = 0, sb = 0, sa = 0, weights = 0;
      for (std::uint32_t q = j0;; ++q) {
        const float fq = static_cast<float>(q);
        const float hgt = min_f(y1, fq + 1.0f) - max_f(y0, fq);
        for (std::uint32_t p = i0;; ++p) {
          const float fp = static_cast<float>(p);
          const float wgt = (min_f(x1, fp + 1.0f) - max_f(x0, fp)) * hgt;
          const std::uint8_t* px = &image.pixels[(static_cast<std::size_t>(q) * sw + p) * 4];
          const float alpha = static_cast<float>(px[3]) / 255.0f;
          sr += static_cast<float>(px[0]) * alpha * wgt;
          sg += static_cast<float>(px[1]) * alpha * wgt;
          sb += static_cast<float>(px[2]) * alpha * wgt;
          sa += alpha * wgt;
          weights += wgt;
          // The walk stops at the pixel that contains the window's right edge, or at the image's
          // last column.
          if (p + 1 >= sw || x1 <= fp + 1.0f) break;
        }
        if (q + 1 >= sh || y1 <= fq + 1.0f) break;
      }
      // Areas with no alpha stay all-zero, as the output was cleared.
      if (!(sa > 0.0f) || !(weights > 0.0f)) continue;
      auto channel = [](float v) { return saturate<std::uint8_t>(std::round(v)); };
      std::uint8_t* px = &out.pixels[(static_cast<std::size_t>(j) * wd + i) * 4];
      px[0] = channel(sr / sa);
      px[1] = channel(sg / sa);
      px[2] = channel(sb / sa);
      px[3] = channel(sa / weights * 255.0f);
    }
  }
  return out;
}

}  // namespace quorvalen
