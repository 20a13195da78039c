// The gravel bed: the resting bed round the trap, the display's handling of the physics steps,
// and the frames on llvmpipe with a twentieth of the stones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/kiesbett/kiesbett.h"
#include "szenen/kiesbett/kiesbett_ablauf.h"
#include "szenen/physik/kies.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

const TrackLayout& track() { return SceneOnSoftwareGpu::world().track; }

// A stone's place in the trap's frame: along the axis, across it, height.
Vec3 in_trap_frame(Vec3 p) {
  const TrackLayout& t = track();
  const Vec3 d = p - t.trap_centre;
  return {dot(d, t.trap_axis), dot(d, Vec3{t.trap_axis.z, 0, -t.trap_axis.x}), d.y};
}

TEST(RestingGravel, RadiusAndLayersFollowTheLoad) {
  struct Fall {
    float last, radius;
    std::uint32_t lagen;
  };
  for (const Fall f : {Fall{8, 0.013f, 3}, Fall{1, 0.026f, 2}, Fall{0.01f, 0.026f / std::cbrt(0.05f), 1}}) {
    SCOPED_TRACE(f.last);
    EXPECT_EQ(resting_layers(f.last, track().trap_bed_depth), f.lagen);
    const std::vector<Korn> steine = resting_gravel(track(), f.last);
    ASSERT_FALSE(steine.empty());
    for (const Korn& k : steine) {
      ASSERT_GE(k.position.w, 0.85f * f.radius - 1e-6f);
      ASSERT_LE(k.position.w, 1.15f * f.radius + 1e-6f);
    }
  }
  EXPECT_EQ(resting_gravel(track(), 0.01f).size(), resting_gravel(track(), 0.05f).size());
}

TEST(RestingGravel, NoStoneInsideTheTrapOrOnTheTrackSideOfTheRunOff) {
  const TrackLayout& t = track();
  const std::vector<Korn> steine = resting_gravel(t, 1);
  const float r = 1.15f * 0.026f;
  for (const Korn& k : steine) {
    const Vec3 p{k.position.x, k.position.y, k.position.z};
    const Vec3 f = in_trap_frame(p);
    // Jitter may move a stone next to the wall a little way over it.
    const bool drinnen =
        std::abs(f.x) < t.trap_half_length - r - 0.02f && std::abs(f.y) < t.trap_half_width - r - 0.02f;
    ASSERT_FALSE(drinnen) << f.x << " " << f.y;
    const float dx = p.x - t.runoff_centre.x, dz = p.z - t.runoff_centre.z;
    ASSERT_GE(std::sqrt(dx * dx + dz * dz), t.runoff_radius);
  }
}

// The drawn car is the car the stones meet: at every time its body matrix carries the
// collider's axes and position, and its wheel hubs sit on the solver's wheel anchors.
TEST(GravelSceneCar, IsTheStonesColliderAtTheSameTime) {
  const WorldAssets& w = SceneOnSoftwareGpu::world();
  const Kies kies = std::move(*create_gravel_state(w.track, w.car, 0.05f));
  for (const float t : {0.0f, 1.0f, kies.path.trap_time, 3.0f, kies.path.rest_time, 6.4f}) {
    SCOPED_TRACE(t);
    const WagenZustand z = gravel_scene_car(kies.path, w.car, t);
    const CarCollider c = car_collider_at(kies.path, t);
    const Vec3 spalten[4] = {c.axis_x, c.axis_y, c.axis_z, c.position};
    for (int s = 0; s < 4; ++s) {
      EXPECT_NEAR(z.aufbau[s * 4 + 0], spalten[s].x, 1e-4f) << s;
      EXPECT_NEAR(z.aufbau[s * 4 + 1], spalten[s].y, 1e-4f) << s;
      EXPECT_NEAR(z.aufbau[s * 4 + 2], spalten[s].z, 1e-4f) << s;
    }
    for (std::size_t k = 0; k < RAEDER; ++k) {
      const Vec3 a = kies.wheel_anchors[k];
      const Vec3 nabe = c.position + c.axis_x * a.x + c.axis_y * a.y + c.axis_z * a.z;
      EXPECT_NEAR(distance(z.raeder[k].mitte, nabe), 0.0f, 1e-4f) << k;
    }
  }
}

TEST(StoneUploads, CurrentAndNextStepGoIntoTheTwoBuffersOnce) {
  using S = std::optional<std::uint64_t>;
  KornPuffer p;
  // Nothing arrived: nothing written, the start state shows.
  auto w = plan_stone_uploads(p, S{}, S{});
  EXPECT_FALSE(w[0] || w[1]);
  // Step 5 and its successor: one buffer each.
  w = plan_stone_uploads(p, 5, 6);
  ASSERT_TRUE(w[0] && w[1]);
  EXPECT_EQ(w[0]->puffer, 0u);
  EXPECT_EQ(w[1]->puffer, 1u);
  EXPECT_EQ(p.satz, 0u);
  // The next frame moves on by one: step 6 is in buffer 1 already, 7 goes into buffer 0.
  w = plan_stone_uploads(p, 6, 7);
  EXPECT_FALSE(w[0]);
  ASSERT_TRUE(w[1]);
  EXPECT_EQ(w[1]->puffer, 0u);
  EXPECT_EQ(p.satz, 1u);
  // The same steps again: nothing written.
  w = plan_stone_uploads(p, 6, 7);
  EXPECT_FALSE(w[0] || w[1]);
  // A jump: the current step avoids the buffer holding the next one.
  p.schritt = {S{9}, S{3}};
  w = plan_stone_uploads(p, 8, 9);
  ASSERT_TRUE(w[0]);
  EXPECT_EQ(w[0]->puffer, 1u);
  EXPECT_FALSE(w[1]);
  EXPECT_EQ(p.satz, 1u);
}

TEST(StoneUploads, OnlyTheDirectSuccessorIsBlendedTowards) {
  using S = std::optional<std::uint64_t>;
  struct Fall {
    float t;
    S jetzt, naechster;
    float u;
  };
  for (const Fall f : {Fall{0.1f, 6, 7, 0}, Fall{0.1f + 0.5f / 60, 6, 7, 0.5f}, Fall{1, 6, 7, 1}, Fall{0.11f, 6, 8, 0},
                       Fall{0.11f, 6, S{}, 0}, Fall{0.11f, S{}, 7, 0}}) {
    EXPECT_NEAR(step_blend(f.t, f.jetzt, f.naechster), f.u, 1e-4f) << f.t;
  }
}

class GravelBedOnGpu : public SceneOnSoftwareGpu {
 protected:
  // Waits until the physics has the step of scene time t, as the window does before a frame.
  static void wait_for_physics(Kiesbett& szene, float t) {
    const float schritt = static_cast<float>(std::floor(60 * t)) / 60.0f;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (szene.physics_time_ready() < schritt && std::chrono::steady_clock::now() < ende) {
      szene.advance_physics_to(t);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<std::uint8_t> shown_at(Kiesbett& szene, float t) {
    wait_for_physics(szene, t);
    auto bild = render(szene, t);
    EXPECT_NE(szene.shown(), nullptr);
    if (szene.shown() != nullptr) {
      EXPECT_EQ(szene.shown()->frame, static_cast<std::uint64_t>(std::floor(60 * t)));
    }
    return bild;
  }

  std::vector<std::uint8_t> without_stones(const Kiesbett& szene, float t) {
    return render_stage(
        [&](Buehne& b) {
          const WagenZustand z = gravel_scene_car(szene.slide_path(), world().car, t);
          write_car_frame(b, z, z, Lichter{{1, 1, 1, z.lichter[3]}, {0, 0.55f, 0, 0}});
          fill_world_uniform(b, gravel_scene_frame(track(), szene.slide_path(), t, 0));
        },
        0);
  }
};

TEST_F(GravelBedOnGpu, TheStonesRestUntilTheCarEntersTheTrapAndFlyAfterwards) {
  Kiesbett szene(*geraet_, *buehne_, world(), reduced(0.05f));
  EXPECT_EQ(szene.szenen_info().name, "kiesbett");
  EXPECT_EQ(
      szene.describe().rfind("koerner=" + std::to_string(szene.moving_stones()) + " teilschritte=2 radius_mm=", 0), 0u);
  EXPECT_GT(szene.resting_stones(), 0u);

  const float T = szene.slide_path().trap_time;
  struct Fall {
    float t;
    bool im_kies;
  };
  // Each frame against the step 0.1 s earlier: before the car reaches the gravel the stones
  // lie still; once it is in, they are thrown up.
  for (const Fall f : {Fall{T - 0.1f, false}, Fall{T + 0.4f, true}, Fall{T + 1.2f, true}}) {
    SCOPED_TRACE(f.t);
    shown_at(szene, f.t - 0.1f);
    ASSERT_NE(szene.shown(), nullptr);
    const std::vector<Korn> vorher = szene.shown()->data;
    const auto bild = shown_at(szene, f.t);
    keep(bild, "kiesbett_" + std::to_string(static_cast<int>(f.t * 10)) + ".png");
    const std::vector<Korn>& jetzt = szene.shown()->data;
    ASSERT_EQ(jetzt.size(), szene.moving_stones());

    const Kamera k = gravel_scene_camera(track(), szene.slide_path(), f.t);
    const auto ohne = without_stones(szene, f.t);
    int bewegt = 0, fliegend = 0, fliegend_gesehen = 0;
    for (std::size_t i = 0; i < jetzt.size(); ++i) {
      const Vec4& p = jetzt[i].position;
      const Vec4& a = vorher[i].position;
      if (distance(Vec3{p.x, p.y, p.z}, Vec3{a.x, a.y, a.z}) > 0.01f) ++bewegt;
      // In the air: well above the bed, on the picture.
      if (p.y < track().trap_centre.y + 0.3f) continue;
      const auto [x, y] = at(k, Vec3{p.x, p.y, p.z});
      if (x == 0 || y == 0 || x + 1 >= SZENEN_BREITE || y + 1 >= SZENEN_HOEHE) continue;
      ++fliegend;
      if (difference_at(bild, ohne, {x, y}) > 6) ++fliegend_gesehen;
    }
    if (!f.im_kies) {
      EXPECT_LT(bewegt, static_cast<int>(jetzt.size() / 50));
      continue;
    }
    EXPECT_GT(bewegt, static_cast<int>(jetzt.size() / 20));
    EXPECT_GT(fliegend, 20);
    EXPECT_GT(fliegend_gesehen, fliegend / 2);
    // The bed covers the trap: round its centre the picture differs from the bare stage.
    const auto [cx, cy] = at(k, track().trap_centre);
    ASSERT_TRUE(cx >= 20 && cy >= 10 && cx + 20 < SZENEN_BREITE && cy + 10 < SZENEN_HOEHE) << cx << "," << cy;
    EXPECT_GT(changed_pixels(bild, ohne, cx - 20, cy - 10, cx + 20, cy + 10, 6), 200);
  }
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(GravelBedOnGpu, TheShownStepFollowsTheDisplayAndStopsAtTheLast) {
  Kiesbett szene(*geraet_, *buehne_, world(), reduced(0.05f));
  shown_at(szene, 0.2f);
  EXPECT_GT(szene.states_uploaded(), 0u);
  // The same time again: the buffers hold its steps already, nothing is written.
  const std::uint64_t geschrieben = szene.states_uploaded();
  render(szene, 0.2f);
  EXPECT_EQ(szene.states_uploaded(), geschrieben);
  // Past the end the target stays at the last step.
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (szene.physics_time_ready() < 7 && std::chrono::steady_clock::now() < ende) {
    szene.advance_physics_to(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(szene.physics_time_ready(), std::numeric_limits<float>::infinity());
  ASSERT_TRUE(szene.physics_rate().has_value());
  EXPECT_GT(*szene.physics_rate(), 0);
  render(szene, 7);
  EXPECT_EQ(szene.shown()->frame, GRAVEL_SHOWN_FRAMES - 1);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
