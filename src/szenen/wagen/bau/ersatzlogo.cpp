#include "szenen/wagen/bau/ersatzlogo.h"

#include <algorithm>
#include <cmath>

namespace quorvalen::wagenbau {

// Draws a 512 x 256 RGBA picture with 16 samples per pixel. Alpha is the share of samples inside a
// rounded rectangle. Colour blends from a dark blue towards near-white by the share of samples
// inside a ring and a horizontal bar.
Bild fixture_logo() {
  Bild b{512, 256, std::vector<std::uint8_t>(512 * 256 * 4, 0)};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 512; ++x) {
      float cover_blue = 0, cover_white = 0;
      // The samples form a 4 x 4 grid at quarter-pixel centres; for example, s = 5 samples at (x +
      // 0.375, y + 0.375).
      for (int s = 0; s < 16; ++s) {
        const float px = static_cast<float>(x) + (static_cast<float>(s % 4) + 0.5f) / 4;
        const float py = static_cast<float>(y) + (static_cast<float>(s / 4) + 0.5f) / 4;
        // This is the distance from a box with half-extents 200 x 72 centred at (256, 128). Below
        // 40, the point lies inside that box grown by a 40-pixel corner radius.
        const float dx = std::max(std::fabs(px - 256) - 200, 0.0f), dy = std::max(std::fabs(py - 128) - 72, 0.0f);
        if (std::hypot(dx, dy) < 40) cover_blue += 1;
        const float r = std::hypot(px - 150, py - 128);
        // The ring around (150, 128) spans radii 52 to 76, and the bar covers y 116 to 140 and x
        // 230 to 440.
        if ((r > 52 && r < 76) || (std::fabs(py - 128) < 12 && px > 230 && px < 440)) cover_white += 1;
      }
      std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * 512 + x) * 4];
      const float w = cover_white / 16;
      p[0] = static_cast<std::uint8_t>(std::lround(30 + (245 - 30) * w));
      p[1] = static_cast<std::uint8_t>(std::lround(60 + (245 - 60) * w));
      p[2] = static_cast<std::uint8_t>(std::lround(120 + (245 - 120) * w));
      // Colour is computed even where alpha is 0, so pixels outside the shape carry the blue.
      p[3] = static_cast<std::uint8_t>(std::lround(255 * cover_blue / 16));
    }
  }
  return b;
}

}  // namespace quorvalen::wagenbau
