#include "szenen/physik/fluessig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

// The car's height in the field at a point of the car's own frame (model x and z).
float car_height_below(const Fluessigkeit& f, float model_x, float model_z) {
  const uint32_t i = static_cast<uint32_t>(std::floor((model_x - f.car.origin_x) / 0.03f));
  const uint32_t k = static_cast<uint32_t>(std::floor((model_z - f.car.origin_z) / 0.03f));
  return f.car.heights[k * f.car.nx + i];
}

TEST(FluidState, DropletCountAndCarHeightField) {
  struct Case {
    float share;
    size_t droplets;
  } cases[] = {{1.0f, 800'000}, {0.05f, 40'000}, {0.0005f, 1'000}, {0.0f, 1'000}, {0.00125f, 1'000}};
  for (const Case& c : cases) {
    const Fluessigkeit f = fixture::fluid(c.share);
    EXPECT_EQ(f.droplets.size(), c.droplets) << c.share;
    EXPECT_EQ(f.alive, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.droplets.data()) % 64, 0u);
  }
  const Fluessigkeit f = fixture::fluid(0.0005f);
  EXPECT_EQ(f.spray_pattern.size(), 4096u);
  EXPECT_EQ(f.spray_pattern[0][0], 0.0f);
  EXPECT_EQ(f.spray_pattern[0][1], 0.0f);
  // The car's body in 3 cm cells: its box plus a margin of two cells, plus three.
  const WagenTeil& body = fixture::world().car.teile[wagen_teil::AUFBAU];
  EXPECT_EQ(f.car.origin_x, body.kasten_min.x - 0.06f);
  EXPECT_EQ(f.car.nx, static_cast<uint32_t>(std::ceil((body.kasten_max.x - f.car.origin_x) / 0.03f)) + 3);
  EXPECT_EQ(f.car.heights.size(), static_cast<size_t>(f.car.nx) * f.car.nz);
  float highest = 0.0f;
  for (float h : f.car.heights) highest = std::max(highest, h);
  EXPECT_NEAR(highest, body.kasten_max.y, 0.01f);  // the top vertex sets its cell
  for (uint32_t k = 0; k < f.car.nz; ++k) {
    ASSERT_EQ(f.car.heights[k * f.car.nx], 0.0f);  // the margin beside the car
    ASSERT_EQ(f.car.heights[k * f.car.nx + f.car.nx - 1], 0.0f);
  }
  EXPECT_GT(car_height_below(f, 0.0f, 0.0f), 0.3f);  // the middle of the car
}

TEST(FluidStep, NothingIsBornBefore035SecondsAndAllBy3Seconds) {
  Fluessigkeit f = fixture::fluid(0.0005f);
  auto pool = start_pool(2, {});
  for (int k = 1; k <= 21; ++k) {
    step_fluid(f, *pool);
    ASSERT_EQ(f.alive, 0u);
    ASSERT_EQ(f.tick, static_cast<uint64_t>(k));
  }
  step_fluid(f, *pool);
  EXPECT_GT(f.alive, 0u);
  const Bottles first = f.bottles(22);
  for (uint64_t i = 0; i < f.alive; ++i) {
    const Tropfen& t = f.droplets[i];
    const Vec3 mouth = first[i % 3].mouth;
    ASSERT_LT(length(Vec3{t.start_x, t.start_y, t.start_z} - mouth), 0.5f) << i;
  }
  uint64_t before = f.alive;
  while (f.tick < 180) {
    step_fluid(f, *pool);
    ASSERT_GE(f.alive, before);
    before = f.alive;
  }
  EXPECT_EQ(f.alive, 1000u);
  for (const Tropfen& t : f.droplets) {
    ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    ASSERT_GE(t.y, 0.003f);
    ASSERT_LE(t.vx * t.vx + t.vy * t.vy + t.vz * t.vz, 400.0001f);
  }
}

// A state whose 1,000 droplets are all born, far apart high in the air, the given ones first.
Fluessigkeit placed(const std::vector<Tropfen>& first) {
  Fluessigkeit f = fixture::fluid(0.0005f);
  for (uint64_t i = 0; i < f.droplets.size(); ++i) {
    Tropfen t{};
    t.x = -500.0f + static_cast<float>(i % 30);
    t.y = 50.0f;
    t.z = -500.0f + static_cast<float>(i / 30);
    f.droplets[i] = i < first.size() ? first[i] : t;
  }
  f.alive = f.droplets.size();
  f.tick = 200;
  return f;
}

Tropfen droplet(Vec3 p, Vec3 v = {}) {
  Tropfen t{};
  t.x = p.x, t.y = p.y, t.z = p.z;
  t.vx = v.x, t.vy = v.y, t.vz = v.z;
  return t;
}

TEST(FluidStep, AnIsolatedDropletOnlyFalls) {
  Fluessigkeit f = placed({droplet({0, 10, 0})});
  auto pool = start_pool(1, {});
  step_fluid(f, *pool);
  const Tropfen& t = f.droplets[0];
  EXPECT_EQ(t.density, 0.0f);
  EXPECT_EQ(t.near_density, 0.0f);
  EXPECT_FLOAT_EQ(t.pressure, -20.0571423f);
  EXPECT_EQ(t.near_pressure, 0.0f);
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_FLOAT_EQ(t.y, 10.0f - 0.16350001f / 60.0f);
  EXPECT_NEAR(t.vy, -0.16350001f, 1e-4f);  // (y − start) × 60 loses digits at 10 m
  EXPECT_EQ(f.tick, 201u);
}

TEST(FluidStep, NeighboursPushEachOtherApartAlike) {
  Fluessigkeit f = placed({droplet({0, 10, 0}), droplet({0.006f, 10, 0})});
  auto pool = start_pool(2, {});
  step_fluid(f, *pool);
  const Tropfen& a = f.droplets[0];
  const Tropfen& b = f.droplets[1];
  EXPECT_FLOAT_EQ(a.density, 0.25f);  // q = 1 − 0.006 / 0.012
  EXPECT_FLOAT_EQ(b.density, 0.25f);
  EXPECT_FLOAT_EQ(a.near_density, 0.125f);
  // Below the rest density the pressure is negative: the pair draws together, each by the same.
  EXPECT_NEAR(a.x, 0.0011473f, 1e-6f);
  EXPECT_NEAR(b.x, 0.006f - 0.0011473f, 1e-6f);
}

TEST(FluidStep, Colliders) {
  const Vec3 p = fixture::podium();
  // The parked car stands turned a quarter: its model z runs along world x, its model x
  // against world z, about (P.x + 0.5, P.z − 10.5).
  const float middle = car_height_below(fixture::fluid(0.0005f), 0.0f, 0.0f);
  const Vec3 car{p.x + 0.5f, 0.0f, p.z - 10.5f};
  struct Case {
    const char* what;
    Tropfen in;
    float y_after;  // NaN: not checked
    float x_after;
  } cases[] = {
      {"ground", droplet({1, 0.01f, 1}, {1.2f, -2, 0}), 0.003f, 1 + 0.6f * (1.2f / 60.0f)},
      {"top of the first place", droplet({p.x, p.y + 1.25f, p.z}, {1.2f, -5, 0}), p.y + 1.2f + 0.003f,
       p.x + 0.6f * (1.2f / 60.0f)},
      {"onto the parked car", droplet({car.x, middle + 0.02f, car.z}, {0.0f, -3, 0}), middle + 0.003f, car.x},
      {"into the car's side", droplet({car.x, 0.1f, car.z}, {-3, 0, 0}), NAN, car.x},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fluessigkeit f = placed({c.in});
    auto pool = start_pool(1, {});
    step_fluid(f, *pool);
    const Tropfen& t = f.droplets[0];
    if (!std::isnan(c.y_after)) {
      EXPECT_NEAR(t.y, c.y_after, 1e-5f);
    }
    EXPECT_NEAR(t.x, c.x_after, 1e-5f);
  }
}

TEST(FluidStep, SpeedIsCappedAt20) {
  Fluessigkeit f = placed({droplet({0, 10, 0}, {100, 0, 0})});
  auto pool = start_pool(1, {});
  step_fluid(f, *pool);
  const Tropfen& t = f.droplets[0];
  EXPECT_NEAR(std::sqrt(t.vx * t.vx + t.vy * t.vy + t.vz * t.vz), 20.0f, 1e-4f);
}

}  // namespace
}  // namespace quorvalen
