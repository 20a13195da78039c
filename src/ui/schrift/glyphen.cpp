/*
 * Turns glyph outlines into coverage masks and draws them onto the canvas. OutlineRaster maps each
 * contour from font units to mask pixels, cuts curves into lines and feeds them to a
 * Rasterisierer, whose running sums become the mask bytes. draw_glyphs looks each glyph up in the
 * cache held by Schriften, keyed by scale, glyph, style and quarter-pixel offset, and builds a
 * mask only on a miss.
 */
#include "ui/schrift/glyphen.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include "plattform/random_source.h"
#include "ui/leinwand/raster.h"
#include "ui/leinwand/zahlen.h"
#include "ui/schrift/text.h"

namespace quorvalen {

namespace {

// Curves are cut into straight pieces that stray at most this far from them, in pixels.
constexpr float FLATNESS = 0.05f;

// Scrambles all 64 bits so that keys differing in a few bits spread over the hash table's buckets.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct Pixel {
  float x, y;
};

class OutlineRaster {
 public:
  OutlineRaster(Rasterisierer& grid, float unit, float shift_x, float shift_y)
      : grid_(grid), unit_(unit), shift_x_(shift_x), shift_y_(shift_y) {}

  void add(const GlyphOutline& outline) {
    for (const auto& contour : outline.contours) {
      if (contour.empty()) continue;
      // The first node of a contour is taken as its starting point, and the closing line below
      // returns to it.
      const Pixel start = place(contour[0]);
      pen_ = start;
      for (std::size_t i = 1; i < contour.size(); ++i) {
        const auto& node = contour[i];
        if (node.kind == GlyphOutline::Kind::On) {
          line_to(place(node));
        } else if (node.kind == GlyphOutline::Kind::Quadratic && i + 1 < contour.size()) {
          quadratic_to(place(node), place(contour[i + 1]));
          ++i;
        } else if (node.kind == GlyphOutline::Kind::Cubic && i + 2 < contour.size()) {
          cubic_to(place(node), place(contour[i + 1]), place(contour[i + 2]));
          i += 2;
        }
      }
      // Closing each contour is what makes its signed areas cancel outside the shape; an open
      // contour would leave coverage running on to the row's end.
      line_to(start);
    }
  }

 private:
  // Font units, y up, to the mask's pixels, y down.
  Pixel place(const GlyphOutline::Node& n) const { return {n.x * unit_ + shift_x_, -n.y * unit_ - shift_y_}; }

  void line_to(Pixel p) {
    grid_.add_line(pen_.x, pen_.y, p.x, p.y);
    pen_ = p;
  }

  // The piece count grows with the square root of the bend, from 1 to 64: a bend of 2.5 gives
  // ceil(sqrt(50)) = 8.
  static int pieces(float bend) { return std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / FLATNESS))), 1, 64); }

  void quadratic_to(Pixel c, Pixel p) {
    const Pixel p0 = pen_;
    // p0 = (0, 0), c = (5, 10), p = (10, 0) give a second difference of (0, -20), so bend = 20 / 8
    // = 2.5.
    const float bend = std::hypot(p0.x - 2 * c.x + p.x, p0.y - 2 * c.y + p.y) / 8.0f;
    const int n = pieces(bend);
    for (int i = 1; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
      line_to({u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y});
    }
    line_to(p);
  }

  void cubic_to(Pixel c1, Pixel c2, Pixel p) {
    const Pixel p0 = pen_;
    // The larger of the two second differences sets the bend, so the piece count follows the more
    // sharply bent half of the curve.
    const float bend = std::max(std::hypot(p0.x - 2 * c1.x + c2.x, p0.y - 2 * c1.y + c2.y),
                                std::hypot(c1.x - 2 * c2.x + p.x, c1.y - 2 * c2.y + p.y)) *
                       0.75f;
    const int n = pieces(bend);
    for (int i = 1; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
      const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
      line_to({a * p0.x + b * c1.x + d * c2.x + e * p.x, a * p0.y + b * c1.y + d * c2.y + e * p.y});
    }
    line_to(p);
  }

  Rasterisierer& grid_;
  float unit_, shift_x_, shift_y_;
  Pixel pen_{0, 0};
};

}  // namespace

// The scale is compared by its bits, as the hash uses them: 0.0 and -0.0 are then different keys,
// and NaN finds itself.
bool GlyphKey::operator==(const GlyphKey& other) const {
  return std::bit_cast<std::uint32_t>(glyph_scale) == std::bit_cast<std::uint32_t>(other.glyph_scale) &&
         glyph == other.glyph && style == other.style && bucket == other.bucket;
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const {
  // The fields use separate bit ranges: scale in the top 32 bits, glyph in the next 16, then style
  // and bucket in a byte each.
  const std::uint64_t packed = std::uint64_t{std::bit_cast<std::uint32_t>(key.glyph_scale)} << 32 |
                               std::uint64_t{key.glyph} << 16 |
                               std::uint64_t{static_cast<std::uint8_t>(key.style)} << 8 | key.bucket;
  // The per-cache seed is mixed in, so bucket placement differs from one process to the next.
  return static_cast<std::size_t>(mix(packed ^ seed));
}

GlyphCache new_glyph_cache() {
  std::uint64_t seed = 0;
  // When the random source fails, the clock supplies the seed.
  if (!fill_random_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed).ok()) {
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return GlyphCache(0, GlyphKeyHash{seed});
}

const Schriftschnitt& Schriften::face(FontStyle style) const {
  switch (style) {
    case FontStyle::SansBold: return sans_bold;
    case FontStyle::Mono: return mono;
    default: return sans;
  }
}

GlyphMask build_glyph_mask(const Schriftschnitt& face, float unit, std::uint16_t glyph, std::uint8_t bucket) {
  GlyphMask mask;
  const std::optional<GlyphOutline> outline = face.outline(glyph);
  if (!outline) return mask;
  // Buckets 0 to 3 shift the outline right by 0, 0.25, 0.5 or 0.75 pixels, so a pen position
  // between pixels gets a mask made for it.
  const float shift = static_cast<float>(bucket) / 4.0f;
  // The bounds are rounded outward: x_min = -10 at unit 0.02 with shift 0.25 gives left =
  // floor(0.05) = 0, and y_max = 700 gives top = floor(-14) = -14.
  const float left = std::floor(outline->x_min * unit + shift);
  const float top = std::floor(-outline->y_max * unit);
  const float right = std::ceil(outline->x_max * unit + shift);
  const float bottom = std::ceil(-outline->y_min * unit);
  mask.left = saturate_i32(left);
  mask.top = saturate_i32(top);
  mask.width = saturate_u32(right - left);
  mask.height = saturate_u32(bottom - top);
  // A glyph without outline, or whose box rounds to nothing, keeps width or height 0 and is still
  // cached by the caller, so it is never rebuilt.
  if (mask.width == 0 || mask.height == 0) return mask;

  Rasterisierer grid;
  grid.reset(mask.width, mask.height);
  // Passing shift - left and top moves the box's corner to pixel (0, 0) of the grid.
  OutlineRaster(grid, unit, shift - left, top).add(*outline);
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  grid.for_each_covered([&](std::uint32_t col, std::uint32_t row, float c) {
    // More ink than the covered share (c = 0.5 gives 146): thin strokes stay visible.
    const float value = std::round(std::pow(c, 0.8f) * 255.0f);
    mask.coverage[static_cast<std::size_t>(row) * mask.width + col] = saturate<std::uint8_t>(value);
  });
  return mask;
}

float draw_glyphs(Schriften& fonts, Leinwand& canvas, FontStyle style, float size, float spacing, float x, float y,
                  std::string_view text, std::uint32_t colour) {
  if (text.empty()) return 0.0f;
  const Schriftschnitt& face = fonts.face(style);
  const FaceScale scale = face_scale(face, size);
  const std::int64_t baseline = saturate_i32(std::round(y));
  const float end = walk_glyphs(face, scale.unit, spacing, x, text, [&](std::uint16_t glyph, float pen) {
    const float whole = std::floor(pen);
    // Pen 10.6 gives whole 10 and floor(0.6 * 4) = 2, so the mask made with a 0.5-pixel shift is
    // drawn from column 10 onward.
    const std::uint8_t bucket =
        static_cast<std::uint8_t>(std::clamp(saturate_i32(std::floor((pen - whole) * 4.0f)), 0, 3));
    const GlyphKey key{scale.glyph_scale, glyph, style, bucket};
    auto found = fonts.cache.find(key);
    if (found == fonts.cache.end()) {
      // On a miss the mask is built once and kept; the reference taken below stays valid while
      // later glyphs are added.
      found = fonts.cache.emplace(key, build_glyph_mask(face, scale.unit, glyph, bucket)).first;
    }
    const GlyphMask& mask = found->second;
    if (mask.width == 0 || mask.height == 0) return;
    const std::int64_t column = std::int64_t{saturate_i32(whole)} + mask.left;
    // mask.top is negative above the baseline, so the mask starts that many rows above the rounded
    // y.
    const std::int64_t row = baseline + mask.top;
    draw_mask(canvas, {mask.width, mask.height, mask.coverage}, saturate<std::int32_t>(static_cast<double>(column)),
              saturate<std::int32_t>(static_cast<double>(row)), colour);
  });
  // The width walked, less one spacing.
  return end - x - spacing;
}

std::optional<std::int32_t> glyph_top(const Schriften& fonts, FontStyle style, float size, char32_t c) {
  const Schriftschnitt& face = fonts.face(style);
  const std::optional<GlyphOutline> outline = face.outline(face.glyph_index(c));
  if (!outline) return std::nullopt;
  // The same rounding as a mask's top edge: the row, relative to the baseline, where the glyph's
  // box begins at this size.
  return saturate_i32(std::floor(-outline->y_max * face_scale(face, size).unit));
}

}  // namespace quorvalen
