#include "szenen/physik/fahrwerk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvalen {
namespace {

ChicaneDrive three_samples() {
  ChicaneDrive d;
  d.positions = {{0, 0, 0, 0}, {0.05f, 0, 0, 0}, {0.1f, 0.2f, 0, 0}};
  d.directions = {{1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  d.curvatures = {0.0f, 0.5f, 1.0f};
  d.speeds = {10.0f, 20.0f, 30.0f};
  return d;
}

TEST(DriveProfile, InterpolatesByDistance) {
  const ChicaneDrive d = three_samples();
  struct Case {
    float s;
    float x, curvature, speed, acceleration;
  } cases[] = {
      {-1.0f, 0.0f, 0.0f, 10.0f, 3000.0f},  // before the start: sample 0
      {0.0f, 0.0f, 0.0f, 10.0f, 3000.0f},
      {0.025f, 0.025f, 0.25f, 15.0f, 3000.0f},  // acceleration from the two samples, not blended
      {0.05f, 0.05f, 0.5f, 20.0f, 5000.0f},     // (n − 2) · 0.05: sample n − 2 exactly
      {7.0f, 0.05f, 0.5f, 20.0f, 5000.0f},      // beyond the end likewise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    const DriveSample s = drive_profile_at(d, c.s);
    EXPECT_FLOAT_EQ(s.position.x, c.x);
    EXPECT_FLOAT_EQ(s.curvature, c.curvature);
    EXPECT_FLOAT_EQ(s.speed, c.speed);
    EXPECT_FLOAT_EQ(s.acceleration, c.acceleration);
    EXPECT_NEAR(length(s.direction), 1.0f, 1e-6f);
  }
  const DriveSample half = drive_profile_at(d, 0.025f);
  EXPECT_NEAR(half.direction.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(half.direction.z, std::sqrt(0.5f), 1e-6f);
  ChicaneDrive degenerate = d;
  degenerate.directions = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 0}};
  const DriveSample flat = drive_profile_at(degenerate, 0.025f);
  EXPECT_EQ(flat.direction.x, 1.0f);
  EXPECT_EQ(flat.direction.y, 0.0f);
}

SuspensionTable table(std::vector<float> angles, float offset) {
  SuspensionTable t;
  t.time_offset = offset;
  for (size_t i = 0; i < angles.size(); ++i) {
    SuspensionSample s;
    for (Vec4& g : s.groups) g = {static_cast<float>(i), 2.0f * static_cast<float>(i), 0, 0};
    s.groups[2].w = angles[i];
    t.samples.push_back(s);
  }
  return t;
}

TEST(SuspensionPose, InterpolatesBySimulatedTime) {
  const SuspensionTable t = table({0, 0, 0, 0, 0}, 0.0015f);
  struct Case {
    float t;
    float a;  // the first value, i.e. the fractional sample index
  } cases[] = {
      {-0.0005f, 1.0f},                  // t ≤ 0: simulated time is t itself
      {-1.0f, 0.0f},                     // never before sample 0
      {0.0f, 1.5f},     {0.001f, 2.5f},  // the speed script is 1 before 1 s
      {10.0f, 4.0f},                     // past the end: sample m − 2 plus at most one step
  };
  for (const Case& c : cases) EXPECT_NEAR(suspension_pose_at(t, c.t).groups[0].x, c.a, 1e-4f) << c.t;
  EXPECT_NEAR(suspension_pose_at(t, 0.001f).groups[4].y, 5.0f, 2e-4f);
}

TEST(SuspensionPose, SlowMotionBetween1And16Seconds) {
  SuspensionTable t = table(std::vector<float>(4000, 0.0f), 0.0f);
  // 1 s at full speed, then the script slows to 0.3: 2 s of scene time are about 1.51 s simulated.
  const float simulated = suspension_pose_at(t, 2.0f).groups[0].x * 0.001f;
  EXPECT_NEAR(simulated, 1.0f + 0.6f * 0.65f + 0.4f * 0.3f, 0.01f);
}

TEST(SuspensionPose, AnglesTakeTheShorterWay) {
  const SuspensionTable t = table({3.1f, -3.1f, -3.1f}, 0.0005f);
  const float angle = suspension_pose_at(t, 0.0f).groups[2].w;
  EXPECT_NEAR(std::fabs(angle), 3.1f + (6.2831853f - 6.2f) / 2.0f, 1e-4f);  // through π, not 0
}

}  // namespace
}  // namespace quorvalen
