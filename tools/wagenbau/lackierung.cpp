#include "wagenbau/lackierung.h"

#include <algorithm>
#include <cmath>

#include "wagenbau/masse.h"
#include "wagenbau/palette.h"

namespace quorvalen::wagenbau {

namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The livery colours, sRGB-encoded: the blue and orange of the car's materials, and black.
constexpr Rgb BLAU{62, 116, 184};
constexpr Rgb ORANGE{222, 100, 26};
constexpr Rgb SCHWARZ{20, 20, 23};

std::uint32_t pack(Rgb c) {
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The logo, sampled bilinearly at (x, y) in its own pixels; alpha 0 outside.
struct Probe {
  Rgb farbe;
  float alpha = 0;
};
Probe sample_logo(const PngBild& logo, float x, float y) {
  const int w = static_cast<int>(logo.width), h = static_cast<int>(logo.height);
  if (x < 0 || y < 0 || x >= static_cast<float>(w) || y >= static_cast<float>(h)) return {};
  const float fx = std::max(x - 0.5f, 0.0f), fy = std::max(y - 0.5f, 0.0f);
  const int x0 = std::min(static_cast<int>(fx), w - 1), y0 = std::min(static_cast<int>(fy), h - 1);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  Probe p;
  float weight_sum = 0;
  const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
  const float wx[2] = {1 - tx, tx}, wy[2] = {1 - ty, ty};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const std::uint8_t* q = &logo.pixels[(static_cast<std::size_t>(ys[j]) * logo.width + xs[i]) * 4];
      const float w = wx[i] * wy[j] * q[3] / 255.0f;  // weighted by coverage, so edges keep their colour
      p.farbe = {p.farbe.r + w * q[0], p.farbe.g + w * q[1], p.farbe.b + w * q[2]};
      weight_sum += w;
      p.alpha += wx[i] * wy[j] * q[3] / 255.0f;
    }
  }
  if (weight_sum > 0) p.farbe = {p.farbe.r / weight_sum, p.farbe.g / weight_sum, p.farbe.b / weight_sum};
  return p;
}

// The logo in a field of the given size (fractions 0..1 each way), its aspect ratio kept and
// centred; `field_aspect` is the field's width over its height in real length.
Probe sample_logo_in_field(const PngBild& logo, float fu, float fv, float field_aspect) {
  const float logo_aspect = static_cast<float>(logo.width) / static_cast<float>(logo.height);
  float su = 1, sv = 1;  // the logo's share of the field each way
  if (logo_aspect > field_aspect) {
    sv = field_aspect / logo_aspect;
  } else {
    su = logo_aspect / field_aspect;
  }
  const float lu = (fu - 0.5f) / su + 0.5f, lv = (fv - 0.5f) / sv + 0.5f;
  return sample_logo(logo, lu * static_cast<float>(logo.width), lv * static_cast<float>(logo.height));
}

// The livery field at (u along the car from the tail, a round the section from the left sill).
Rgb livery_field(float u, float a) {
  const float b = std::fabs(a - 0.5f) * 2;
  if (b > 0.86f) return SCHWARZ;
  if (u > 0.86f && b > 0.70f) return SCHWARZ;
  if (u < 0.04f && b > 0.55f) return SCHWARZ;
  if (u > 0.955f) return ORANGE;
  if (b > 0.016f && b < 0.040f) return ORANGE;
  const float stripe = 0.62f - 0.14f * u;
  const float half = 0.018f + 0.012f * u;
  if (std::fabs(b - stripe) < half) return ORANGE;
  return BLAU;
}

// The logo on both flanks; on the left it reads towards the nose, on the right towards the tail.
constexpr float LOGO_U0 = 0.41f;
constexpr float LOGO_LENGTH = 1100.0f / LACK_SIZE;
constexpr float LOGO_HEIGHT = 420.0f / LACK_SIZE;
constexpr float LOGO_A_LEFT = 0.165f;
constexpr float LOGO_FIELD_ASPECT = 3.6f;  // about 1.2 m along the flank, 0.34 m high

Rgb livery(const PngBild& logo, float u, float a) {
  Rgb c = livery_field(u, a);
  const float lu = (u - LOGO_U0) / LOGO_LENGTH;
  const bool left = a < 0.5f;
  const float centre = left ? LOGO_A_LEFT : 1 - LOGO_A_LEFT;
  const float lv = (a - (centre - LOGO_HEIGHT / 2)) / LOGO_HEIGHT;
  if (lu < 0 || lu >= 1 || lv < 0 || lv >= 1) return c;
  const Probe p = sample_logo_in_field(logo, left ? lu : 1 - lu, left ? 1 - lv : lv, LOGO_FIELD_ASPECT);
  return mix(c, p.farbe, p.alpha);
}

}  // namespace

Ergebnis<Palettenbild> paint_livery(const PngBild& logo) {
  const int n = LACK_SIZE;
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(n) * n);
  const float step = 1.0f / static_cast<float>(n);
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      // Four samples a pixel smooth the edges of the fields.
      Rgb sum;
      for (const float dy : {0.25f, 0.75f}) {
        for (const float dx : {0.25f, 0.75f}) {
          const Rgb c = livery(logo, (static_cast<float>(col) + dx) * step, (static_cast<float>(row) + dy) * step);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      rgb[static_cast<std::size_t>(row) * n + col] = pack({sum.r / 4, sum.g / 4, sum.b / 4});
    }
  }
  return reduce_to_palette(n, n, rgb, LACK_COLOURS);
}

Ergebnis<Palettenbild> paint_wing(const PngBild& logo) {
  const int n = FLUEGEL_SIZE;
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(n) * n, pack(ORANGE));
  // The logo field holds the logo upside down: the wing's chord runs from its trailing edge at
  // row 0 towards its nose, so seen from behind the logo stands upright.
  for (int row = LOGO_FIELD_Y; row < LOGO_FIELD_Y + LOGO_FIELD_H; ++row) {
    for (int col = LOGO_FIELD_X; col < LOGO_FIELD_X + LOGO_FIELD_W; ++col) {
      const float fu = (static_cast<float>(col - LOGO_FIELD_X) + 0.5f) / LOGO_FIELD_W;
      const float fv = (static_cast<float>(LOGO_FIELD_Y + LOGO_FIELD_H - row) - 0.5f) / LOGO_FIELD_H;
      const Probe p = sample_logo_in_field(logo, fu, fv, static_cast<float>(LOGO_FIELD_W) / LOGO_FIELD_H);
      rgb[static_cast<std::size_t>(row) * n + col] = pack(mix(ORANGE, p.farbe, p.alpha));
    }
  }
  return reduce_to_palette(n, n, rgb, FLUEGEL_COLOURS);
}

}  // namespace quorvalen::wagenbau
