/*
 * Column-major 4 × 4 matrix helpers. `camera_matrices` combines a reversed-depth perspective with
 * `look_at`, and `inverse_or_identity` inverts in double precision.
 */
#include "szenen/buehne/matrizen.h"

#include <cmath>
#include <utility>

namespace quorvalen {

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      // Element (r, c) of the result is the sum over k of a(r, k) × b(k, c), in column-major
      // indexing.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  }
  return out;
}

Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 transform_direction(const Mat4& m, Vec3 d) {
  return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
          m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

Mat4 translation(Vec3 t) {
  Mat4 m = IDENTITAET;
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
  return m;
}

Mat4 rotation_x(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Each group of four values is a column. So `rotation_x` maps y to (0, c, s): a positive angle
  // turns y towards z.
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

Mat4 rotation_y(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

Mat4 rotation_z(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 look_at(Vec3 auge, Vec3 ziel, Vec3 oben) {
  const Vec3 f = normalize_or(ziel - auge, {0, 1, 0});
  const Vec3 s = normalize_or(cross(f, oben), {0, 1, 0});
  const Vec3 u = cross(s, f);
  // The rows are the camera axes, with f negated so the camera looks along −z. The last column is
  // the eye's position in those axes, negated.
  return {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -dot(s, auge), -dot(u, auge), dot(f, auge), 1};
}

Mat4 camera_matrices(const Kamera& kamera) {
  // The factor 0.017453292 converts degrees to radians. At 60° this gives t = 1/tan 30° ≈ 1.732.
  const float t = 1.0f / std::tan(kamera.sichtwinkel * 0.017453292f * 0.5f);
  Mat4 projektion{};
  projektion[0] = t / BILD_SEITENVERHAELTNIS;
  projektion[5] = t;
  // Clip z = N/(F − N)·z + N·F/(F − N) and w = −z. A point at z = −N gives depth N/N = 1, and one
  // at z = −F gives 0, so near maps to 1 and far to 0.
  projektion[10] = NAH / (FERN - NAH);
  projektion[11] = -1;
  projektion[14] = NAH * FERN / (FERN - NAH);
  return mat4_mul(projektion, look_at(kamera.auge, kamera.blickpunkt, {0, 1, 0}));
}

Mat4 inverse_or_identity(const Mat4& m) {
  // Row-major working copy [row][column] of (m | I).
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  // Each column takes as its pivot the row with the largest magnitude at or below the diagonal.
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    // Written as a negation so that a NaN pivot also returns the identity.
    if (!(std::abs(a[pivot][c]) >= 1e-20)) return IDENTITAET;
    if (pivot != c) std::swap(a[pivot], a[c]);
    const double scale = 1.0 / a[c][c];
    for (double& v : a[c]) v *= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double factor = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= factor * a[c][k];
    }
  }
  Mat4 out{};
  for (int r = 0; r < 4; ++r) {
    // The row-major working copy is transposed back into column-major order.
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = static_cast<float>(a[r][c + 4]);
  }
  return out;
}

}  // namespace quorvalen
