// The per-pixel blend that every anti-aliased operation shares.
#pragma once

#include <cmath>
#include <cstdint>

namespace quorvalen {

// Each channel becomes round((s - d) * a + d), limited to 0..255; the top byte becomes 0.
inline std::uint32_t blend_word(std::uint32_t dst, std::uint32_t colour, float a) {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int s = static_cast<int>((colour >> shift) & 0xFFu);
    const int d = static_cast<int>((dst >> shift) & 0xFFu);
    float v = std::round(static_cast<float>(s - d) * a + static_cast<float>(d));
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace quorvalen
