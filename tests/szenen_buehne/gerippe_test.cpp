/*
 * Checks figure_skeleton for an upright pose: joint positions and bone lengths at scale one, how
 * the heading turns the forward direction, and how the arm bends to reach hand targets.
 */
#include "szenen/buehne/gerippe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvalen {
namespace {

// Compares each component on its own within tol.
void expect_near(Vec3 got, Vec3 want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Only pose element 0 is set, and it lifts the pelvis 0.93 above the figure's position.
FigurPose upright() {
  FigurPose p{};
  p[0] = 0.93f;
  return p;
}

TEST(FigureSkeleton, StraightPoseAtScaleOne) {
  Figur f;
  f.ort = {2, 1, -3};
  const Gerippe g = figure_skeleton(f, upright());
  // Traced from the values: the pelvis is at 1 + 0.93 = 1.93. The hips are 0.04 below it, each
  // knee is 0.45 below its hip, and each ankle is 0.45 below its knee. The shoulders are 0.5 above
  // the pelvis, and the hands hang 0.57 below them, which equals 0.29 + 0.28 for the arm's two
  // segments.
  expect_near(g.becken, {2, 1.93f, -3});
  for (int seite : {0, 1}) {
    // Side 0 lies toward -x and side 1 toward +x.
    const float sigma = seite == 1 ? 1.0f : -1.0f;
    expect_near(g.hueften[seite], {2 + sigma * 0.1f, 1.89f, -3});
    expect_near(g.knie[seite], {2 + sigma * 0.1f, 1.44f, -3});
    expect_near(g.knoechel[seite], {2 + sigma * 0.1f, 0.99f, -3});
    expect_near(g.schultern[seite], {2 + sigma * 0.19f, 2.43f, -3});
    expect_near(g.haende[seite], {2 + sigma * 0.19f, 1.86f, -3});
    expect_near(g.fuss_richtung[seite], {0, 0, 1});
    expect_near(g.schienbein_richtung[seite], {0, 1, 0});
  }
  expect_near(g.hals, {2, 2.48f, -3});
  expect_near(g.kopf, {2, 2.65f, -3});
}

TEST(FigureSkeleton, HeadingTurnsForwardOntoX) {
  Figur f;
  // A heading of π/2 turns the forward direction from +z onto +x. The thigh swung by π/2 then puts
  // the knee 0.45 ahead of the hip along x.
  f.richtung = 1.5707964f;
  FigurPose p = upright();
  p[2] = 1.5707964f;  // side +1 thigh swung forward
  const Gerippe g = figure_skeleton(f, p);
  expect_near(g.knie[1] - g.hueften[1], {0.45f, 0, 0});
  expect_near(g.unten_vorn, {1, 0, 0});
}

TEST(FigureSkeleton, HandsReachForTheirTargets) {
  struct Case {
    Vec3 ziel_plus;  // relative to the side +1 shoulder
    float reach;
    Vec3 direction;
  };
  const Case cases[] = {
      {{2, 0, 0}, 0.569f, {1, 0, 0}},  // too far: stretched, elbow on the line
      {{0, 0, 0}, 0.05f, {0, -1, 0}},  // at the shoulder: hangs 5 cm down
      {{0, -0.3f, 0.2f}, 0.36055513f, {0, -0.83205f, 0.5547f}},
  };
  for (const Case& c : cases) {
    Figur f;
    f.haende = 1;
    const Vec3 schulter = figure_skeleton(f, upright()).schultern[1];
    f.ziel_plus = schulter + c.ziel_plus;
    // The other hand's target is fixed, and only side +1 is checked.
    f.ziel_minus = schulter + Vec3{-0.38f, -0.2f, 0};
    const Gerippe g = figure_skeleton(f, upright());
    expect_near(g.haende[1], schulter + c.reach * c.direction, 1e-4f);
    // In every case the elbow keeps the upper arm's length, whatever the reach.
    EXPECT_NEAR(length(g.ellbogen[1] - schulter), 0.29f, 1e-4f);
    EXPECT_NEAR(length(g.haende[1] - g.ellbogen[1]), 0.28f, 1e-3f);
  }
}

}  // namespace
}  // namespace quorvalen
