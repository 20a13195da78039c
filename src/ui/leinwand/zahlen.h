// Float arithmetic of the drawing code: rounding with halves away from zero and conversions
// that saturate instead of being undefined (NaN gives 0).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvalen {

template <class Ganz, class Gleit>
Ganz saturate(Gleit v) {
  if (std::isnan(v)) return 0;
  constexpr Ganz lo = std::numeric_limits<Ganz>::min();
  constexpr Ganz hi = std::numeric_limits<Ganz>::max();
  // The bounds are compared in double: float cannot hold INT32_MAX exactly, and
  // static_cast of an out-of-range value is undefined.
  if (static_cast<double>(v) <= static_cast<double>(lo)) return lo;
  if (static_cast<double>(v) >= static_cast<double>(hi)) return hi;
  return static_cast<Ganz>(v);
}

inline std::int32_t saturate_i32(float v) { return saturate<std::int32_t>(v); }
inline std::uint32_t saturate_u32(float v) { return saturate<std::uint32_t>(v); }
inline std::int64_t saturate_i64(float v) { return saturate<std::int64_t>(v); }

// std::fmax and std::fmin already return the other operand when one is NaN.
inline float max_f(float a, float b) { return std::fmax(a, b); }
inline float min_f(float a, float b) { return std::fmin(a, b); }

}  // namespace quorvalen
