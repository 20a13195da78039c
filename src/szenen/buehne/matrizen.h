// 4 x 4 single-precision matrices, column-major (element [c * 4 + r] is column c, row r), and
// the camera of the scenes: right-handed, y up, reversed depth (near plane 1, far plane 0).
#pragma once

#include <array>

#include "netz/vec3.h"

namespace quorvalen {

using Mat4 = std::array<float, 16>;

inline constexpr float NAH = 0.05f;                          // near plane, m
inline constexpr float FERN = 6000.0f;                       // far plane, m
inline constexpr float BILD_SEITENVERHAELTNIS = 1.7777778f;  // the intermediate picture, 16:9

inline constexpr Mat4 IDENTITAET{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Kamera {
  Vec3 auge;               // eye position
  Vec3 blickpunkt;         // point looked at
  float sichtwinkel = 60;  // vertical field of view, degrees
  bool operator==(const Kamera&) const = default;
};

// a x b: b is applied first.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);
Vec3 transform_point(const Mat4& m, Vec3 p);
Vec3 transform_direction(const Mat4& m, Vec3 d);

Mat4 translation(Vec3 t);
Mat4 rotation_x(float angle);
Mat4 rotation_y(float angle);
Mat4 rotation_z(float angle);

// Right-handed look-at (the camera looks along its -z). A target at the eye looks along
// (0, 1, 0); a view along the up vector takes (0, 1, 0) as its side axis.
Mat4 look_at(Vec3 auge, Vec3 ziel, Vec3 oben);

// Projection times view of a camera, reversed depth, always 16:9.
Mat4 camera_matrices(const Kamera& kamera);

// Inverse by Gauss-Jordan elimination in double precision with partial pivoting; the identity
// when a pivot is smaller than 1e-20.
Mat4 inverse_or_identity(const Mat4& m);

}  // namespace quorvalen
