#include "szenen/physik/kies_wagen.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>

#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

class SlidePathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = new SlidePath(build_slide_path(fixture::trap(), track_locator(fixture::world().track)));
  }
  static void TearDownTestSuite() { delete path_; }
  static SlidePath* path_;
};
SlidePath* SlidePathTest::path_ = nullptr;

TEST_F(SlidePathTest, SlidesOffTheAsphaltIntoTheTrapAndStops) {
  const SlidePath& p = *path_;
  EXPECT_EQ(p.samples.size(), 6601u);  // 0.9 s to 7.5 s, every millisecond
  EXPECT_FLOAT_EQ(p.lead_distance, p.trap_distance - 42.0f);
  EXPECT_GT(p.asphalt_end, p.lead_distance);
  EXPECT_LT(p.asphalt_end, p.trap_distance);
  EXPECT_GT(p.trap_time, 0.9f);
  EXPECT_LT(p.trap_time, p.rest_time);
  EXPECT_LT(p.rest_time, 7.5f);
  EXPECT_FLOAT_EQ(p.samples.front().v, 40.3f);
  EXPECT_FLOAT_EQ(p.samples.front().s, p.lead_distance);
  EXPECT_EQ(p.samples.front().l, 0.0f);
  // After the stop the samples repeat the final distance with speed 0.
  EXPECT_EQ(p.samples.back().v, 0.0f);
  EXPECT_EQ(p.samples.back().s, p.samples[p.samples.size() - 2].s);
  for (size_t i = 1; i < p.samples.size(); ++i) {
    ASSERT_GE(p.samples[i].s, p.samples[i - 1].s);
    ASSERT_LE(p.samples[i].v, p.samples[i - 1].v);
    ASSERT_GE(p.samples[i].l, p.samples[i - 1].l);
  }
}

TEST_F(SlidePathTest, YawProfile) {
  const SlidePath& p = *path_;
  struct Case {
    float t;
    float yaw;
  } cases[] = {
      {0.0f, 0.0f},         {0.1f, 0.0f}, {0.9f, 0.0872665f}, {p.trap_time, 1.2217305f}, {p.rest_time, 1.6755162f},
      {100.0f, 1.6755162f},
  };
  for (const Case& c : cases) EXPECT_NEAR(slide_yaw(p, c.t), c.yaw, 2e-6f) << "t " << c.t;
  // Continuous at the trap: from below and from above.
  EXPECT_NEAR(slide_yaw(p, std::nextafter(p.trap_time, 0.0f)), 1.2217305f, 1e-5f);
  EXPECT_NEAR(slide_yaw(p, 0.8999999f), 0.0872665f, 1e-6f);
}

TEST_F(SlidePathTest, PosesOnTheLeadInArcAndThePath) {
  const SlidePath& p = *path_;
  const Vec3 joint = p.start + p.lead_distance * p.direction;
  // The arc meets the path at 0.9 s with the same heading.
  for (float t : {0.9f, 0.8999999f}) {
    const PathPose pose = car_path_pose(p, t);
    EXPECT_NEAR(pose.position.x, joint.x, 1e-3f);
    EXPECT_NEAR(pose.position.z, joint.z, 1e-3f);
    EXPECT_NEAR(pose.heading.x, p.direction.x, 1e-5f);
    EXPECT_NEAR(pose.heading.z, p.direction.z, 1e-5f);
    EXPECT_NEAR(pose.speed, 40.3f, 1e-3f);
  }
  // On the arc the car keeps 73 m from its centre.
  const PathPose early = car_path_pose(p, 0.0f);
  EXPECT_NEAR(length(early.position - p.arc_centre), 73.0f, 1e-3f);
  EXPECT_FLOAT_EQ(early.rolling_distance, -0.9f * 40.3f);
  // Past the table the last samples hold the car still.
  const PathPose late = car_path_pose(p, 100.0f);
  const Vec3 rest = p.start + p.samples.back().s * p.direction;
  EXPECT_FLOAT_EQ(late.position.x, rest.x);
  EXPECT_FLOAT_EQ(late.position.z, rest.z);
  EXPECT_EQ(late.speed, 0.0f);
}

TEST_F(SlidePathTest, CarStateAndCollider) {
  const SlidePath& p = *path_;
  // Before the trap the car runs level; at rest it has sunk 5 cm into the gravel.
  EXPECT_FLOAT_EQ(car_state_at(p, 0.5f).position.y, 0.0f);
  EXPECT_NEAR(car_state_at(p, 7.0f).position.y, -0.05f, 1e-6f);
  const CarState braking = car_state_at(p, 1.2f);
  EXPECT_GT(braking.pitch, 0.0f);  // the nose dips under braking
  EXPECT_NEAR(braking.wheel_factor, 1.0f, 1e-6f);
  EXPECT_NEAR(car_state_at(p, 0.0f).front_wheel_angle, 0.0f, 1e-6f);
  for (float t : {0.0f, 1.0f, 2.3f, 4.0f, 7.0f}) {
    const CarState s = car_state_at(p, t);
    const CarCollider c = car_collider_at(p, t);
    EXPECT_NEAR(length(c.axis_x), 1.0f, 1e-5f);
    EXPECT_NEAR(length(c.axis_y), 1.0f, 1e-5f);
    EXPECT_NEAR(length(c.axis_z), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(c.axis_x, c.axis_z), 0.0f, 1e-5f);
    // The car's nose points along its heading angle.
    EXPECT_NEAR(std::atan2(c.axis_z.x, c.axis_z.z), s.heading, 1e-4f);
    EXPECT_NEAR(length(c.travel_local), 1.0f, 1e-5f);
    EXPECT_EQ(c.speed, s.speed);
  }
}

// 3 × 3 rotations, right-handed, y up; m[row][column].
using Rot = std::array<std::array<float, 3>, 3>;
Rot product(const Rot& a, const Rot& b) {
  Rot m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
  return m;
}
Rot about_x(float a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
Rot about_y(float a) { return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}}; }
Rot about_z(float a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

TEST_F(SlidePathTest, ColliderAxesAreTheBodyMatrixColumnsAndTheCarTravelsTowardsItsPlusXSide) {
  const SlidePath& p = *path_;
  for (float t : {0.5f, 1.2f, p.trap_time, p.trap_time + 0.4f, p.rest_time - 0.1f, 6.0f}) {
    SCOPED_TRACE(t);
    const CarState s = car_state_at(p, t);
    const CarCollider c = car_collider_at(p, t);
    const Rot body = product(about_y(s.heading), product(about_x(s.pitch), about_z(s.roll)));
    const Vec3 axes[3] = {c.axis_x, c.axis_y, c.axis_z};
    for (int col = 0; col < 3; ++col) {
      EXPECT_NEAR(axes[col].x, body[0][col], 1e-5f) << col;
      EXPECT_NEAR(axes[col].y, body[1][col], 1e-5f) << col;
      EXPECT_NEAR(axes[col].z, body[2][col], 1e-5f) << col;
    }
    EXPECT_EQ(c.position.x, s.position.x);
    EXPECT_EQ(c.position.y, s.position.y);
    // The nose is the path direction turned by the yaw, so the travel in the car's frame is
    // (sin yaw, ~0, cos yaw): towards +x, the side the wheels 0 and 2 sit on. Pitch, roll and
    // the trap's slope tip it out of the car's horizontal plane by no more than their angles.
    const float yaw = slide_yaw(p, t);
    EXPECT_NEAR(c.travel_local.x, std::sin(yaw), 0.01f);
    EXPECT_NEAR(c.travel_local.z, std::cos(yaw), 0.01f);
    EXPECT_NEAR(c.travel_local.y, 0.0f, std::fabs(s.pitch) + std::fabs(s.roll) + std::fabs(p.direction.y) + 1e-3f);
    EXPECT_EQ(c.speed, s.speed);
  }
}

TEST(TrapRecord, TrackFieldsKeepTheirPlaceInTheSolversRecord) {
  TrackLayout t;
  t.trap_centre = {1, 2, 3};
  t.trap_axis = {4, 5, 6};
  t.trap_half_length = 7;
  t.trap_half_width = 8;
  t.trap_bed_depth = 9;
  t.runoff_centre = {10, 11, 12};
  t.runoff_radius = 13;
  t.runoff_anchor = {14, 15, 16};
  t.runoff_angle = 17;
  t.runoff_from = 18;
  t.runoff_to = 19;
  t.runoff_width = 20;
  t.runoff_taper = 21;
  const TrapRecord r = trap_record(t);
  const float fields[] = {r.centre_x,    r.base_height,  r.centre_z,     r.axis_x,        r.axis_y,     r.axis_z,
                          r.half_length, r.half_width,   r.depth,        r.bend_centre_x, r.unused,     r.bend_centre_z,
                          r.bend_radius, r.path_start_x, r.path_start_y, r.path_start_z,  r.edge_angle, r.edge_start,
                          r.edge_end,    r.edge_height,  r.edge_width};
  static_assert(sizeof(TrapRecord) == sizeof(fields));
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i], static_cast<float>(i + 1)) << i;
}

TEST(SlideYaw, WithoutTrapOrStopTheYawStaysBeforeTheTrap) {
  SlidePath p;
  EXPECT_EQ(p.trap_time, FLT_MAX);
  EXPECT_EQ(p.rest_time, FLT_MAX);
  p.yaw_quadratic = 0.0f;
  EXPECT_NEAR(slide_yaw(p, 2.9f), 0.0872665f + 0.7702209f * 2.0f, 1e-5f);
  EXPECT_TRUE(std::isfinite(car_state_at(p, 2.9f).roll));
}

}  // namespace
}  // namespace quorvalen
