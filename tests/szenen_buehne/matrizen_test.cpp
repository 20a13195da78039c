/*
 * Tests the camera and matrix helpers: the values of the reversed-depth perspective and its fixed
 * aspect, finite results for degenerate cameras, look_at placement, the factor order of
 * multiplication, and inversion with an identity fallback.
 */
#include "szenen/buehne/matrizen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvalen {
namespace {

// Clip-space position of a world point.
std::array<float, 4> clip(const Mat4& m, Vec3 p) {
  std::array<float, 4> out{};
  // Column-major layout: m[4·c + r] is row r of column c.
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
  return out;
}

TEST(CameraMatrices, ReversedDepthPerspectiveWithAFixedAspect) {
  // A camera at the origin looking down -z has the identity view: the product is P.
  const Mat4 m = camera_matrices({{0, 0, 0}, {0, 0, -1}, 60});
  // 1/tan(30°) ≈ 1.7320508 for a vertical angle of 60. Dividing by m[0] gives 1.7778, which is
  // 16:9, the same aspect as 384×216.
  EXPECT_NEAR(m[5], 1.7320508f, 1e-6f);
  EXPECT_NEAR(m[0], 0.9742785f, 1e-6f);
  EXPECT_NEAR(m[10], 8.3334025e-06f, 1e-12f);
  EXPECT_EQ(m[11], -1);
  EXPECT_NEAR(m[14], 0.050000414f, 1e-9f);
  struct Case {
    float distance, depth;
  };
  // Depth is reversed, with near at 1 and far at 0. Depth works out to -m[10] + m[14]/d, so at d =
  // 1 it is about 0.05.
  for (Case c : {Case{NAH, 1.0f}, Case{FERN, 0.0f}, Case{1.0f, 0.05f}}) {
    const auto p = clip(m, {0, 0, -c.distance});
    EXPECT_NEAR(p[2] / p[3], c.depth, 1e-5f) << c.distance;
  }
}

TEST(CameraMatrices, DegenerateCamerasStayFinite) {
  const Kamera cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 50},   // target at the eye
      {{0, 5, 0}, {0, -5, 0}, 50},  // looking straight down
  };
  for (const Kamera& k : cases) {
    // Checks every one of the 16 elements.
    for (float v : camera_matrices(k)) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(LookAt, PutsTheTargetStraightAhead) {
  const Mat4 v = look_at({10, 2, 5}, {10, 2, -20}, {0, 1, 0});
  // The target lies 25 units straight ahead along -z in view space.
  const Vec3 p = transform_point(v, {10, 2, -20});
  EXPECT_NEAR(p.x, 0, 1e-5f);
  EXPECT_NEAR(p.y, 0, 1e-5f);
  EXPECT_NEAR(p.z, -25, 1e-4f);
}

TEST(Mat4Mul, RightFactorIsAppliedFirst) {
  // Rotating by 90° about y turns (0, 0, 1) into (1, 0, 0), and the translation then adds 5,
  // giving x = 6.
  const Mat4 m = mat4_mul(translation({5, 0, 0}), rotation_y(1.5707964f));
  const Vec3 p = transform_point(m, {0, 0, 1});  // +z turns onto +x, then moves
  EXPECT_NEAR(p.x, 6, 1e-6f);
  EXPECT_NEAR(p.z, 0, 1e-6f);
}

TEST(InverseOrIdentity, InvertsAProjectionAndRefusesASingularMatrix) {
  const Mat4 m = camera_matrices({{3, 4, 5}, {-20, 1, 7}, 45});
  const Mat4 product = mat4_mul(inverse_or_identity(m), m);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], IDENTITAET[i], 1e-4f) << i;
  Mat4 singular = IDENTITAET;
  // Zeroing m[5] makes the determinant zero, so the identity fallback is expected.
  singular[5] = 0;
  EXPECT_EQ(inverse_or_identity(singular), IDENTITAET);
}

}  // namespace
}  // namespace quorvalen
