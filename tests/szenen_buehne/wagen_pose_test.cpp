/*
 * Tests the car-pose functions against four hubs laid out like the probe car's wheels.
 * car_state_from_body builds a WagenZustand from a body matrix plus per-wheel lift, steer angle,
 * spin, tyre travel and lights. finish_car_pose gives the scripted drive at a time in seconds.
 * car_part_poses turns a state into per-part matrices and shader vectors: part 0 is the body, 1 to
 * 4 the wheels and 5 to 8 the callipers. Vectors are mostly compared within a tolerance, while
 * some single-precision values are pinned exactly.
 */
#include "szenen/buehne/wagen_pose.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvalen {
namespace {

// Wheels 0 and 1 are the front pair at z = +1.6 and wheels 2 and 3 the rear pair at z = -1.4, with
// hub heights equal to the wheel radii.
const std::array<Vec3, RAEDER> HUBS{
    {{0.8f, 0.33f, 1.6f}, {-0.8f, 0.33f, 1.6f}, {0.8f, 0.35f, -1.4f}, {-0.8f, 0.35f, -1.4f}}};

void expect_near(Vec3 got, Vec3 want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The translation sits in elements 12 to 14, matching how translation() places its offset.
Vec3 translation_of(const Mat4& m) { return {m[12], m[13], m[14]}; }

TEST(CarStateFromBody, SteersOnlyTheFrontWheelsAndRaisesHubsByTheirTravel) {
  // The fourth argument lifts each hub, so wheel 2 rises 0.05 from 0.35 to 0.40. A steer angle of
  // π/2 turns only the front headings from +z to +x.
  const WagenZustand z = car_state_from_body(HUBS, IDENTITAET, {0, 0, 0.05f, 0}, 1.5707964f, {1, 2, 3, 4},
                                             {0.01f, 0.02f, 0.03f, 0.04f}, {1, 0, 1, 0, 1});
  expect_near(z.raeder[0].richtung, {1, 0, 0});
  expect_near(z.raeder[1].richtung, {1, 0, 0});
  expect_near(z.raeder[2].richtung, {0, 0, 1});
  expect_near(z.raeder[3].richtung, {0, 0, 1});
  expect_near(z.raeder[2].mitte, {0.8f, 0.40f, -1.4f});
  expect_near(z.raeder[3].mitte, HUBS[3]);
  EXPECT_EQ(z.raeder[3].drehung, 4);
  EXPECT_EQ(z.raeder[1].einfederung, 0.02f);
  EXPECT_FALSE(z.raeder[0].lage.has_value());
  EXPECT_FALSE(z.raeder[0].neu);
  EXPECT_EQ(z.lichter, (std::array<float, 5>{1, 0, 1, 0, 1}));
}

TEST(FinishCarPose, DrivesAlongXAndPassesTheLineAtTwoSeconds) {
  // At t = 2 the body is at x = 0, where the probe track's finish line lies.
  const WagenZustand at2 = finish_car_pose(HUBS, 0.33f, 2);
  expect_near(translation_of(at2.aufbau), {0, 0, -1});
  // The model's forward axis (+z) runs along world +x.
  expect_near(transform_direction(at2.aufbau, {0, 0, 1}), {1, 0, 0}, 0.01f);
  // The body's up axis leans forward by the pitch and sideways by the roll.
  const Vec3 oben = transform_direction(at2.aufbau, {0, 1, 0});
  // The expected lean is the pitch wave 0.004·sin(10.6) and the roll wave 0.003·sin(8.2) at t = 2.
  EXPECT_NEAR(oben.x, std::sin(0.004f * std::sin(10.6f)), 1e-6f);
  EXPECT_NEAR(oben.z, std::sin(0.003f * std::sin(8.2f)), 1e-6f);
  EXPECT_EQ(at2.lichter, (std::array<float, 5>{1, 1, 1, 0, 0}));
  EXPECT_EQ(at2.raeder[0].einfederung, 0.012f);
  EXPECT_EQ(finish_car_pose(HUBS, 0.33f, 0).raeder[2].drehung, 0);
  // The spin is distance over the radius passed in: 17 m after one second divided by 0.33 gives
  // 51.515. This uses 0.33 even for the rear wheel.
  EXPECT_NEAR(finish_car_pose(HUBS, 0.33f, 1).raeder[2].drehung, 51.51515f, 1e-3f);
  // The rotation about y is computed in single precision.
  const WagenZustand at0 = finish_car_pose(HUBS, 0.33f, 0);
  // The value -4.371139e-8 is the single-precision cosine of π/2, so exact equality fails if the
  // rotation is built in double.
  EXPECT_EQ(at0.aufbau[0], -4.371139e-8f);
  EXPECT_EQ(at0.aufbau[2], -1);
}

TEST(CarPartPoses, WheelsCallipersAndBody) {
  WagenZustand z =
      car_state_from_body(HUBS, translation({10, 0, 0}), {}, 0, {0.5f, 0, 0, 0}, {0.02f, 0.02f, 0.02f, 0.02f}, {});
  z.raeder[1].richtung = {0, 7, 0};  // no direction in x and z
  z.raeder[2].neu = true;
  z.flachstellen[3] = {0.004f, 1.2f};
  Mat4 frei = translation({1, 2, 3});
  z.raeder[0].lage = frei;
  const auto teile = car_part_poses({0.32f, 0.32f, 0.35f, 0.35f}, z);

  EXPECT_EQ(teile[0].modell, translation({10, 0, 0}));
  // The body gets an all-zero wheel vector.
  EXPECT_EQ(teile[0].rad, (Vec4f{}));
  // Wheel 0 placed freely: its matrix, no squash; its calliper still follows the hub frame.
  EXPECT_EQ(teile[1].modell, frei);
  // The vector holds spin 0.5, squash 0 (the travel is dropped because the wheel has a free pose),
  // radius 0.32 and the spin again.
  EXPECT_EQ(teile[1].rad, (Vec4f{0.5f, 0, 0.32f, 0.5f}));
  // The calliper sits at the hub shifted by the body's x = 10, with no spin or steer.
  expect_near(translation_of(teile[5].modell), {10.8f, 0.33f, 1.6f});
  expect_near(transform_direction(teile[5].modell, {0, 0, 1}), {0, 0, 1});
  expect_near(transform_direction(teile[5].modell, {1, 0, 0}), {1, 0, 0});
  EXPECT_EQ(teile[5].rad, (Vec4f{}));
  // No heading in the ground plane: the fallback forward axis (0, 1, 0).
  expect_near(transform_direction(teile[2].modell, {0, 0, 1}), {0, 1, 0});
  EXPECT_EQ(teile[2].rad[1], 0.02f);
  // A wheel marked neu sets reifen x to 1, and flat spots go into reifen y and z.
  EXPECT_EQ(teile[3].reifen, (Vec4f{1, 0, 0, 0}));
  EXPECT_EQ(teile[4].reifen, (Vec4f{0, 0.004f, 1.2f, 0}));
  // No part moved between frames, so each part's vorher equals its modell.
  for (const Teil& t : teile) EXPECT_EQ(t.vorher, t.modell);
}

}  // namespace
}  // namespace quorvalen
