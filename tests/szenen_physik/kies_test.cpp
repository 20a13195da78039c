#include "szenen/physik/kies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

TEST(GravelBed, StonesFillTheTrapOffTheTrack) {
  struct Case {
    float share;
    float base_radius;
    size_t min_stones, max_stones;
  } cases[] = {
      {1.0f, 0.026f, 60'000, 80'000},
      {0.01f, 0.026f / std::cbrt(0.05f), 2'000, 5'000},  // below 0.05 counts as 0.05
      {0.05f, 0.026f / std::cbrt(0.05f), 2'000, 5'000},
      {8.0f, 0.013f, 400'000, 500'000},
  };
  const TrapRecord trap = fixture::trap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    const Kies k = fixture::gravel_bed(c.share);
    EXPECT_GE(k.positions.size(), c.min_stones);
    EXPECT_LE(k.positions.size(), c.max_stones);
    EXPECT_FLOAT_EQ(k.cell_size, 2.3f * c.base_radius);
    ASSERT_EQ(k.velocities.size(), k.positions.size());
    ASSERT_EQ(k.rotations.size(), k.positions.size());
    ASSERT_EQ(k.drawn.size(), k.positions.size());
    const float b = 1.15f * c.base_radius;
    for (size_t i = 0; i < k.positions.size(); ++i) {
      const Vec4 p = k.positions[i];
      ASSERT_GE(p.w, 0.85f * c.base_radius * 0.9999f);
      ASSERT_LE(p.w, 1.15f * c.base_radius * 1.0001f);
      const float dx = p.x - trap.bend_centre_x, dz = p.z - trap.bend_centre_z;
      ASSERT_GE(std::sqrt(dx * dx + dz * dz) - trap.bend_radius, b * 0.9999f);
      const float along = (p.x - trap.centre_x) * trap.axis_x + (p.z - trap.centre_z) * trap.axis_z;
      ASSERT_LE(std::fabs(along), trap.half_length + b);
      ASSERT_LT(p.y, b);  // at most a stone above the ground
      ASSERT_GE(p.y, -trap.depth);
      ASSERT_EQ(k.velocities[i].x, 0.0f);
      const Vec4 q = k.rotations[i];
      ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
  }
}

TEST(GravelBed, FromTheWorldsTrapAndTheCarsWheels) {
  const WorldAssets& world = fixture::world();
  Ergebnis<Kies> bed = create_gravel_state(world.track, world.car, 0.05f);
  ASSERT_TRUE(bed.ok()) << bed.fehler();
  EXPECT_EQ(bed->wheel_radius, wheel_radius(world.car.teile[wagen_teil::RAD_VORN_RECHTS]));
  EXPECT_EQ(bed->wheel_anchors[3].x, world.car.teile[wagen_teil::RAD_HINTEN_LINKS].drehpunkt.x);
  EXPECT_EQ(bed->trap.half_length, world.track.trap_half_length);
  EXPECT_FALSE(create_gravel_state(world.track, WagenModell{}, 1.0f).ok());
}

TEST(GravelBed, ThreeLayersOfHalfStonesAtShare8AndTwoAtShare1) {
  auto layers = [](const Kies& k) {
    std::vector<float> heights;
    for (const Vec4& p : k.positions) {
      if (std::find(heights.begin(), heights.end(), p.y) == heights.end()) heights.push_back(p.y);
    }
    return heights.size();
  };
  EXPECT_EQ(layers(fixture::gravel_bed(1.0f)), 2u);
  EXPECT_EQ(layers(fixture::gravel_bed(8.0f)), 3u);
}

// A bed whose stones are replaced by the given ones (the trap and the car stay).
Kies with_stones(std::vector<Vec4> stones, std::vector<Vec4> velocities) {
  Kies k = fixture::gravel_bed(0.05f);
  k.positions = stones;
  k.velocities = std::move(velocities);
  k.predicted = k.solved = k.drawn = stones;
  k.rotations.assign(stones.size(), Vec4{0, 0, 0, 1});
  grid_resize(k.grid, stones.size());
  return k;
}

// Times long before the car arrives: it is far away on its lead-in.
float quiet_time(int step) { return -20.0f + static_cast<float>(step) / 120.0f; }

TEST(GravelStep, ALoneStoneComesToRestOnTheFloor) {
  const TrapRecord trap = fixture::trap();
  const float r = 0.026f;
  Kies k = with_stones({{trap.centre_x, 0.02f, trap.centre_z, r}}, {{0.3f, 0.0f, 0.2f, 0.0f}});
  auto pool = start_pool(2, {});
  for (int i = 0; i < 400; ++i) step_gravel(k, *pool, quiet_time(i));
  EXPECT_FLOAT_EQ(k.positions[0].y, r - trap.depth);
  EXPECT_EQ(k.velocities[0].x, 0.0f);
  EXPECT_EQ(k.velocities[0].y, 0.0f);
  EXPECT_EQ(k.velocities[0].z, 0.0f);
  EXPECT_EQ(k.velocities[0].w, 0.0f);
}

TEST(GravelStep, TwoOverlappingStonesMoveApartByThreeQuartersOfTheOverlapEach) {
  const TrapRecord trap = fixture::trap();
  const float r = 0.026f, e = 0.01f;
  const float x0 = trap.centre_x - (r - e / 2), x1 = trap.centre_x + (r - e / 2);
  Kies k = with_stones({{x0, 1.0f, trap.centre_z, r}, {x1, 1.0f, trap.centre_z, r}}, {{}, {}});
  auto pool = start_pool(1, {});
  step_gravel(k, *pool, quiet_time(0));
  EXPECT_NEAR(k.positions[0].x, x0 - 0.75f * e, 1e-6f);
  EXPECT_NEAR(k.positions[1].x, x1 + 0.75f * e, 1e-6f);
  EXPECT_NEAR(k.positions[0].y, k.positions[1].y, 1e-7f);
}

TEST(GravelStep, SpeedLimits) {
  const TrapRecord trap = fixture::trap();
  struct Case {
    Vec4 velocity;
    float vy_after;     // NaN: not checked
    float speed_after;  // NaN: not checked
  } cases[] = {
      {{0, 10, 0, 0}, 5.0f * 0.998f, NAN},   // rising faster than 5 m/s
      {{30, 0, 0, 0}, NAN, 20.0f * 0.998f},  // faster than 20 m/s
      {{0.01f, 0, 0, 0}, 0.0f, 0.0f},        // slower than 0.02 m/s stops (gravity included)
  };
  for (const Case& c : cases) {
    const float height = c.velocity.x == 0.01f ? 0.026f - trap.depth : 5.0f;
    Kies k = with_stones({{trap.centre_x, height, trap.centre_z, 0.026f}}, {c.velocity});
    auto pool = start_pool(1, {});
    step_gravel(k, *pool, quiet_time(0));
    const Vec4 v = k.velocities[0];
    if (!std::isnan(c.vy_after)) {
      EXPECT_NEAR(v.y, c.vy_after, 1e-4f);
    }
    if (!std::isnan(c.speed_after)) {
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed_after, 1e-3f);
    }
  }
}

TEST(GravelStep, TheSlidingCarThrowsStonesThatSettleAgainInTheWorld) {
  Kies k = fixture::gravel_bed(0.05f);
  auto pool = start_pool(3, {});
  const TrapRecord& trap = k.trap;
  for (int64_t f = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); f < 0; ++f) step_gravel_frame(k, *pool, f, false);
  const std::vector<Vec4> settled = k.positions;
  const std::vector<Vec4> turned = k.rotations;
  reset_gravel_roll(k);
  float peak_speed = 0.0f;
  for (int64_t f = 0; f < static_cast<int64_t>(GRAVEL_MEASURED_FRAMES); ++f) {
    step_gravel_frame(k, *pool, f, true);
    for (const Vec4& v : k.velocities) peak_speed = std::max(peak_speed, length(xyz(v)));
  }
  EXPECT_GT(peak_speed, 5.0f);
  EXPECT_LE(peak_speed, 20.0f);
  size_t moved = 0, rolled = 0;
  double speed_sum = 0.0;
  for (size_t i = 0; i < k.positions.size(); ++i) {
    const Vec4 p = k.positions[i];
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    ASSERT_LE(std::fabs(p.x - trap.centre_x), 60.0f);
    ASSERT_LE(std::fabs(p.z - trap.centre_z), 60.0f);
    ASSERT_LE(p.y, 20.0f);
    ASSERT_GE(p.y, -trap.depth - 0.2f);
    ASSERT_EQ(p.w, settled[i].w);
    ASSERT_EQ(k.drawn[i].x, p.x);
    if (length(xyz(p) - xyz(settled[i])) > 0.05f) ++moved;
    if (k.rotations[i].w != turned[i].w) ++rolled;
    speed_sum += length(xyz(k.velocities[i]));
  }
  EXPECT_GT(moved, 100u);  // the car ploughed through the bed
  EXPECT_GT(rolled, 100u);
  EXPECT_LT(speed_sum / static_cast<double>(k.positions.size()), 0.1);  // and the bed has calmed down
}

// The car meets one stone (index 5; five more hang far above the car): it starts a step at
// `from` in the frame of the car at t − 1/120 and is predicted at `to` in the frame at t, with
// no stone beside it. Where the car puts it follows from the push alone: the kick and the lift
// below are written from the solver's description, not from its code.
class GravelCar : public ::testing::Test {
 protected:
  static constexpr float R = 0.026f;
  static constexpr uint32_t STONE = 5;

  void SetUp() override {
    bed_ = fixture::gravel_bed(0.05f);
    // The moment in the trap at which the car, still faster than 6 m/s, drives hardest into
    // its rear (its nose turned past 90 degrees); it drives into its +x side all the while.
    float best = 0.0f;
    for (float t = bed_.path.trap_time; t < bed_.path.rest_time; t += 1.0f / 120.0f) {
      const CarCollider c = car_collider_at(bed_.path, t);
      if (c.speed > 6.0f && -c.travel_local.z * c.speed > best) {
        best = -c.travel_local.z * c.speed;
        t_ = t;
      }
    }
    ASSERT_GT(best, 0.5f);
    now_ = car_collider_at(bed_.path, t_);
    before_ = car_collider_at(bed_.path, t_ - 1.0f / 120.0f);
    advance_ = dot(now_.position - before_.position, now_.axis_x);
  }

  static Vec3 world(const CarCollider& c, Vec3 l) {
    return c.position + c.axis_x * l.x + c.axis_y * l.y + c.axis_z * l.z;
  }

  static float stone_number(uint32_t a, uint32_t stream) {
    uint32_t x = (a * 0x9E3779B9u) ^ stream;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return static_cast<float>((x >> 8) ^ (x >> 24)) * 0x1p-24f;
  }

  Vec3 stepped(Vec3 from, Vec3 to) {
    std::vector<Vec4> stones, velocities;
    for (uint32_t i = 0; i < STONE; ++i) {
      stones.push_back({now_.position.x + static_cast<float>(i), 15.0f, now_.position.z, R});
      velocities.push_back({});
    }
    const Vec3 p0 = world(before_, from), p = world(now_, to);
    const Vec3 v = (p - p0) * 120.0f;
    stones.push_back({p0.x, p0.y, p0.z, R});
    velocities.push_back({v.x, v.y + 0.08175f, v.z, 0.0f});
    Kies k = with_stones(stones, velocities);
    auto pool = start_pool(2, {});
    step_gravel(k, *pool, t_);
    return xyz(k.positions[STONE]);
  }

  // Where the stone ends when the car put it at `at` (car frame, now) with the contact normal
  // `n` and the push factor's weight: the kick out along n of (0.15 + 0.45 ρ1) times its motion
  // into the car, and below 0.45 m the lift of (0.6 + 0.8 ρ3) · 0.12/120 · factor · speed. The
  // kick across n (for horizontal n) is left out: `across` returns its length.
  struct Ending {
    Vec3 position;
    float across;
  };
  Ending expected(Vec3 from, Vec3 at, Vec3 n, float weight) const {
    const float into = std::max(0.0f, -dot(at - from, n));
    Vec3 out = world(now_, at + ((0.15f + 0.45f * stone_number(STONE, 0x85EBCA6Bu)) * into) * n);
    const float factor = weight * std::max(0.0f, dot(now_.travel_local, n));
    if (out.y < 0.45f && (out.y - world(before_, from).y) * 120.0f < 2.5f) {
      out.y += (0.6f + 0.8f * stone_number(STONE, 0x17AF29ACu)) * (0.12f / 120.0f) * factor * now_.speed;
    }
    const bool flat = std::sqrt(n.x * n.x + n.z * n.z) > 0.1f;
    return {out, flat ? std::fabs((stone_number(STONE, 0x0BD794D6u) - 0.5f) * 0.6f * into) : 0.0f};
  }

  void check(const char* what, Vec3 from, Vec3 to, Vec3 at, Vec3 n, float weight) {
    SCOPED_TRACE(what);
    const Vec3 got = stepped(from, to);
    const Ending want = expected(from, at, n, weight);
    const Vec3 off = got - want.position;  // world coordinates of some hundred metres: ~3e-5 m rounding
    // The kick across n stays in the car's horizontal plane, square to n.
    const Vec3 n_world = now_.axis_x * n.x + now_.axis_y * n.y + now_.axis_z * n.z;
    EXPECT_NEAR(dot(off, n_world), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(off, now_.axis_y), 0.0f, 1e-4f);
    EXPECT_NEAR(length(off), want.across, 1e-4f);
  }

  Kies bed_;
  float t_ = 0;
  CarCollider now_, before_;
  float advance_ = 0;  // how far the car moved along its x during the step
};

TEST_F(GravelCar, TheBodyBoxPushesAStoneOntoTheFaceItCrossedLastElseOntoTheNearest) {
  const float hw = 0.96f + R, top = 1.2f + R, front = 2.3f + R;
  ASSERT_GT(advance_, 0.04f);  // the earlier frame and the current one lie apart
  const Vec3 plus_x{1, 0, 0}, up{0, 1, 0};
  struct Case {
    const char* what;
    Vec3 from, to, at, n;
  } cases[] = {
      {"crosses the leading side", {hw + 0.02f, 0.4f, 0}, {hw - 0.04f, 0.4f, 0}, {hw, 0.4f, 0}, plus_x},
      // Outside the side only in the earlier frame: a start taken in the current frame would
      // count as inside and go to the shallower front.
      // clang-format off
      {"the side crossed wins over a shallower front", {hw + 0.5f * advance_, 0.4f, front - 0.02f},
       {hw - 0.1f, 0.4f, front - 0.02f}, {hw, 0.4f, front - 0.02f}, plus_x},
      {"of two faces crossed the one crossed last", {hw + 0.02f, top + 0.1f, 0}, {hw - 0.06f, top - 0.01f, 0},
       {hw - 0.06f, top, 0}, up},
      {"inside from the start, in the upper half: the top", {0, top - 0.05f, 0.5f}, {0, top - 0.05f, 0.5f},
       {0, top, 0.5f}, up},
      {"inside from the start, near the side", {hw - 0.03f, 0.55f, 0.5f}, {hw - 0.03f, 0.55f, 0.5f},
       {hw, 0.55f, 0.5f}, plus_x},
      // clang-format on
  };
  for (const Case& c : cases) check(c.what, c.from, c.to, c.at, c.n, 1.0f);
}

TEST_F(GravelCar, AWheelPushesAStoneOutOfItsTyreSidewaysOrRadially) {
  const float rw = bed_.wheel_radius, face = R + 0.16f;
  const Vec3 a = bed_.wheel_anchors[0], rear = bed_.wheel_anchors[2];
  ASSERT_GT(a.x, 0.0f);
  ASSERT_LT(rear.z, 0.0f);
  struct Case {
    const char* what;
    Vec3 from, to, at, n;
    float weight;
  } cases[] = {
      // clang-format off
      {"started beyond the outer face: back onto it", {a.x + face + 0.03f, a.y + 0.1f, a.z},
       {a.x + 0.12f, a.y + 0.1f, a.z}, {a.x + face, a.y + 0.1f, a.z}, {1, 0, 0}, 1.0f},
      {"deeper over the tread than into the side: out of the side it is on", {a.x + 0.12f, a.y + 0.05f, a.z},
       {a.x + 0.17f, a.y + 0.05f, a.z}, {a.x + face, a.y + 0.05f, a.z}, {1, 0, 0}, 1.0f},
      {"shallow on the tread: out radially", {a.x, a.y + 0.4f, a.z}, {a.x, a.y + 0.33f, a.z},
       {a.x, a.y + R + rw, a.z}, {0, 1, 0}, 0.6f},
      {"low behind a rear wheel: radially, lifted with 0.6 of the push", {rear.x, rear.y, rear.z - 0.4f},
       {rear.x, rear.y, rear.z - 0.31f}, {rear.x, rear.y, rear.z - R - rw}, {0, 0, -1}, 0.6f},
      // clang-format on
  };
  for (const Case& c : cases) check(c.what, c.from, c.to, c.at, c.n, c.weight);
}

TEST(GravelSpin, RollsAStoneByItsMovementOverItsRadius) {
  Kies k = with_stones({{0.0f, 0.0f, 0.0f, 0.05f}, {1.0f, 0.0f, 0.0f, 0.05f}}, {{}, {}});
  k.drawn[0] = {-0.05f * 3.14159265f / 2.0f, 0.0f, 0.0f, 0.05f};  // rolled a quarter turn along +x
  k.drawn[1] = {1.0f, 0.5f, 0.000001f, 0.05f};                    // moved only vertically and by less than 1e-5
  gravel_stone_spin(k, 0, 2);
  // A quarter turn about −z: (0, 0, −sin 45°, cos 45°).
  EXPECT_NEAR(k.rotations[0].z, -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(k.rotations[0].w, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(k.rotations[1].w, 1.0f);
  EXPECT_EQ(k.drawn[0].x, 0.0f);
  EXPECT_EQ(k.drawn[1].y, 0.0f);
}

}  // namespace
}  // namespace quorvalen
