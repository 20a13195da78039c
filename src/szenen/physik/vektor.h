// Small single-precision vectors for the solvers (Vec3 is the mesh format's). Every operation is
// written out component by component in a fixed order, so results are the same on every build
// (no contraction, no reassociation).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "netz/vec3.h"

namespace quorvalen {

// A 16-byte record: one particle's position and radius, a velocity with a spare word, a quaternion.
struct alignas(16) Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3 xyz(Vec4 v) { return {v.x, v.y, v.z}; }

// Smoothstep 3x² − 2x³ of x clamped to [0, 1].
inline float smoothstep01(float x) {
  float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  return c * c * (3.0f - 2.0f * c);
}

// A velocity of squared speed speed2 scaled down to 20 m/s when faster (both solvers' limit).
inline Vec3 capped_at_20(Vec3 v, float speed2) {
  if (!(speed2 > 400.0f)) return v;
  const float k = 20.0f / std::sqrt(speed2);
  return {v.x * k, v.y * k, v.z * k};
}

inline float clamp_f(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Float to integer the saturating way: NaN gives 0, values beyond the range give its ends.
// (A plain cast of an out-of-range value is undefined behaviour.)
inline int32_t saturating_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline uint32_t saturating_u32(float v) {
  if (std::isnan(v) || v <= 0.0f) return 0;
  if (v >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

inline uint64_t saturating_u64(double v) {
  if (std::isnan(v) || v <= 0.0) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(v);
}

// Rounds halves away from zero, saturating.
inline uint64_t round_to_u64(double v) { return saturating_u64(std::round(v)); }

}  // namespace quorvalen
