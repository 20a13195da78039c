// The podium scene on llvmpipe with a small share of the droplets: frames at fixed times show
// the champagne leaving each bottle's mouth along its axis; the picture waits for the physics
// thread, shows each fluid state once, and the hold switch stops the physics.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/sieger/choreografie.h"
#include "szenen/sieger/sieger.h"
#include "szenen/sieger/sieger_ablauf.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

class PodiumOnGpu : public SceneOnSoftwareGpu {
 protected:
  static Einstellung small(float anteil) {
    Einstellung e = reduced(anteil);
    e.threads = 2;
    return e;
  }

  // Lets the physics run up to t and waits until it is ready there.
  static bool physics_up_to(Sieger& szene, float t) {
    szene.advance_physics_to(t);
    const auto ende = std::chrono::steady_clock::now() + 120s;
    while (szene.physics_time_ready() < t) {
      if (std::chrono::steady_clock::now() > ende) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The same frame's picture without the liquid: what lay behind it, through the final pass.
  std::vector<std::uint8_t> behind_the_champagne(const Sieger& szene) {
    gpu::CommandEncoder encoder = geraet_->device->create_encoder();
    copy_picture(encoder.get(), szene.champagne().hinter.get(), buehne_->farbe.get());
    geraet_->device->submit(gpu::finish(encoder));
    encode_final_pass(frame_target(), 0);
    return read_output(*geraet_->device, ausgabe_);
  }

  // Changed pixels in a 5 x 5 square round the point.
  int changed_near(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Kamera& k, Vec3 p) {
    const auto [x, y] = at(k, p);
    if (x < 2 || y < 2 || x + 3 > SZENEN_BREITE || y + 3 > SZENEN_HOEHE) return 0;
    return changed_pixels(a, b, x - 2, y - 2, x + 3, y + 3, 4);
  }
};

TEST_F(PodiumOnGpu, TheChampagneLeavesEachBottlesMouthAlongItsAxis) {
  Sieger szene(*geraet_, *buehne_, world(), small(0.05f));
  EXPECT_EQ(szene.describe(), "teilchen=40000 radius_m=0.012 arbeitsmenge_mb=16.422912");
  EXPECT_EQ(szene.szenen_info().name, "sieger");
  const Vec3 p = world().track.podium_anchor;

  // Before the pop nothing sprays.
  ASSERT_TRUE(physics_up_to(szene, 0.25f));
  keep(render(szene, 0.25f), "sieger_02.png");
  EXPECT_EQ(szene.shown_tick(), std::optional<std::uint64_t>(15));
  EXPECT_EQ(szene.droplets_drawn(), 0u);

  for (const float t : {0.6f, 1.2f}) {
    ASSERT_TRUE(physics_up_to(szene, t)) << t;
    const auto bild = render(szene, t);
    keep(bild, "sieger_" + std::to_string(static_cast<int>(t * 10)) + ".png");
    EXPECT_EQ(szene.animation_time(), t);
    EXPECT_GT(szene.droplets_drawn(), 1000u) << t;
    const auto ohne = behind_the_champagne(szene);
    keep(ohne, "sieger_" + std::to_string(static_cast<int>(t * 10)) + "_ohne_sekt.png");
    const Kamera k = podium_camera(p, t);
    for (const Gewinner& g : podium_choreography(p, t)) {
      // The jet starts at the mouth and runs along the axis, not back along the bottle; beside
      // it the picture is as it was.
      const Vec3 quer = normalize_or(cross(g.achse, Vec3{0, 1, 0}), {1, 0, 0});
      int entlang = 0, zurueck = 0, daneben = 0;
      for (const float s : {0.15f, 0.3f, 0.45f}) {
        entlang += changed_near(bild, ohne, k, g.duese + s * g.achse) > 0 ? 1 : 0;
        zurueck += changed_near(bild, ohne, k, g.duese - s * g.achse) > 0 ? 1 : 0;
        daneben += changed_near(bild, ohne, k, g.duese + s * quer) > 0 ? 1 : 0;
        daneben += changed_near(bild, ohne, k, g.duese - s * quer) > 0 ? 1 : 0;
      }
      const std::string wer = "t = " + std::to_string(t) + ", winner at x = " + std::to_string(g.figur.ort.x);
      EXPECT_EQ(entlang, 3) << wer;
      EXPECT_EQ(zurueck, 0) << wer;
      EXPECT_LE(daneben, 2) << wer;
    }
  }
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(PodiumOnGpu, ThePictureShowsEachStateOnceAndWaitsForThePhysics) {
  Sieger szene(*geraet_, *buehne_, world(), small(0.001f));
  ASSERT_TRUE(physics_up_to(szene, 0.5f));
  render(szene, 0.5f);
  EXPECT_EQ(szene.shown_tick(), std::optional<std::uint64_t>(30));
  const std::uint64_t uploads = szene.states_uploaded();
  // The same time again: no new state, no buffer write.
  render(szene, 0.5f);
  EXPECT_EQ(szene.states_uploaded(), uploads);

  // Held, the physics computes nothing and keeps its rate; the picture stops at the shown tick.
  szene.set_physics_flag(1);
  render(szene, 5.0f);
  std::this_thread::sleep_for(100ms);  // a tick under way ends
  const float bereit = szene.physics_time_ready();
  const std::optional<float> rate = szene.physics_rate();
  ASSERT_TRUE(rate.has_value());
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(szene.physics_time_ready(), bereit);
  EXPECT_EQ(szene.physics_rate(), rate);
  ASSERT_TRUE(szene.shown_tick().has_value());
  EXPECT_LT(*szene.shown_tick(), 300u);
  EXPECT_EQ(szene.animation_time(), static_cast<float>(*szene.shown_tick()) / 60.0f);

  // Released, it runs to its last tick; beyond 6 s the picture asks for tick 359.
  szene.set_physics_flag(0);
  ASSERT_TRUE(physics_up_to(szene, 10.0f));
  EXPECT_EQ(szene.physics_time_ready(), std::numeric_limits<float>::infinity());
  render(szene, 10.0f);
  EXPECT_EQ(szene.shown_tick(), std::optional<std::uint64_t>(359));
  EXPECT_EQ(szene.animation_time(), 10.0f);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
