// The per-pixel blend that every anti-aliased operation shares.
#pragma once

#include <cstdint>

namespace quorvalen {

// round(v) with halves away from zero, limited to 0..255 (NaN gives 0). Exact like the
// library's rounding, but without its call: this runs for every blended pixel.
inline std::uint32_t round_channel(float v) {
  if (!(v >= 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// Each channel becomes round((s - d) * a + d), limited to 0..255; the top byte becomes 0.
inline std::uint32_t blend_word(std::uint32_t dst, std::uint32_t colour, float a) {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int s = static_cast<int>((colour >> shift) & 0xFFu);
    const int d = static_cast<int>((dst >> shift) & 0xFFu);
    out |= round_channel(static_cast<float>(s - d) * a + static_cast<float>(d)) << shift;
  }
  return out;
}

}  // namespace quorvalen
