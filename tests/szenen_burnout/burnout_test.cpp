// The burnout scene: the car's drive and what each frame sets up, worked out on the processor
// with the real car; the frames themselves on llvmpipe with a reduced face count.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/burnout/burnout.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

class BurnoutDrive : public ::testing::Test {
 protected:
  static const BurnoutAblauf& ablauf() {
    static const BurnoutAblauf a(SceneOnSoftwareGpu::world().car, 1800);
    return a;
  }
};

TEST(BurnoutLaunch, DistanceGrowsWithTheSprintThenTheSlowerPull) {
  struct Fall {
    float t, meter;
  };
  for (const Fall f : {Fall{-1, 0}, Fall{4.6f, 0}, Fall{5.6f, 4.75f}, Fall{4.6f + 2.3157895f, 25.473684f},
                       Fall{4.6f + 3.3157895f, 2.6f + 22 + 25.473684f}}) {
    EXPECT_NEAR(burnout_launch_distance(f.t), f.meter, 2e-4f) << f.t;
  }
  // 22 m/s at the end of the sprint on both sides.
  const float ende = 4.6f + 2.3157895f;
  EXPECT_NEAR((burnout_launch_distance(ende + 1e-3f) - burnout_launch_distance(ende - 1e-3f)) / 2e-3f, 22, 0.1f);
}

TEST_F(BurnoutDrive, TheTableStaysCalmAndTheRearWheelsHop) {
  const WorldAssets& welt = SceneOnSoftwareGpu::world();
  const BurnoutFahrt fahrt = build_burnout_drive(wheel_pivots(welt.car), wheel_radii(welt.car));
  ASSERT_EQ(fahrt.proben.size(), BURNOUT_PROBEN);
  // At rest at -3 s: every tyre pressed in by its static load, the body unmoved.
  const BurnoutProbe& ruhe = fahrt.proben.front();
  EXPECT_EQ(ruhe.hub, 0);
  for (std::size_t i = 0; i < RAEDER; ++i) EXPECT_NEAR(ruhe.einfederung[i], 0.011456679f, 1e-7f);
  float hub = 0, nicken = 0, rollen = 0;
  for (const BurnoutProbe& p : fahrt.proben) {
    ASSERT_TRUE(std::isfinite(p.hub) && std::isfinite(p.nicken) && std::isfinite(p.rollen));
    hub = std::max(hub, std::abs(p.hub));
    nicken = std::max(nicken, std::abs(p.nicken));
    rollen = std::max(rollen, std::abs(p.rollen));
  }
  EXPECT_LT(hub, 0.08f);
  EXPECT_LT(nicken, 0.05f);
  EXPECT_LT(rollen, 0.05f);
  EXPECT_GT(nicken, 0.002f) << "the launch does not pitch the body";
  // Between the throttle bursts the rear tyres bounce, the front ones hardly.
  const auto spanne = [&](std::size_t rad) {
    float lo = 1, hi = 0;
    for (float t = 1; t < 4.5f; t += 0.001f) {
      const float e = burnout_sample_at(fahrt, t).einfederung[rad];
      lo = std::min(lo, e);
      hi = std::max(hi, e);
    }
    return hi - lo;
  };
  EXPECT_GT(spanne(2), 0.002f);
  EXPECT_GT(spanne(3), 0.002f);
  EXPECT_LT(spanne(0), spanne(2));
  // The ends of the table hold outside it.
  EXPECT_EQ(burnout_sample_at(fahrt, -10).hub, fahrt.proben.front().hub);
  EXPECT_EQ(burnout_sample_at(fahrt, 20).nicken, fahrt.proben.back().nicken);
}

TEST_F(BurnoutDrive, LightsAndRubberFollowTheStartSequence) {
  struct Fall {
    float t;
    float saeulen;  // lit start-light columns
    int spuren;     // rubber strips
    float bremslicht;
  };
  for (const Fall f : {Fall{0.5f, 0, 2, 1}, Fall{0.95f, 1, 2, 1}, Fall{1.7f, 2, 2, 1}, Fall{3.95f, 5, 2, 1},
                       Fall{4.59f, 5, 2, 1}, Fall{4.6f, 0, 2, 0}, Fall{4.7f, 0, 4, 0}, Fall{8.0f, 0, 4, 0}}) {
    const Aufnahme a = ablauf().frame_settings(f.t);
    EXPECT_EQ(a.szene2[1], f.saeulen) << f.t;
    int spuren = 0;
    for (const Spur& s : a.gummi) spuren += s.art[0] > 0 ? 1 : 0;
    EXPECT_EQ(spuren, f.spuren) << f.t;
    EXPECT_EQ(ablauf().car(f.t).lichter[3], f.bremslicht) << f.t;
    // Two tail lights and the warm fill light.
    ASSERT_EQ(a.lampen.size(), 3u);
    EXPECT_NEAR(a.lampen[0].farbe[0], 1.1f * (0.65f * f.bremslicht + 0.35f), 1e-6f);
    EXPECT_NEAR(a.lampen[2].ort[0], -19.6f, 1e-6f);
  }
  // The car stands at x = -14 until the launch and drives along +x after it.
  EXPECT_NEAR(ablauf().car(2).aufbau[12], -14, 1e-5f);
  EXPECT_GT(ablauf().car(7).aufbau[12], -14 + 20);
}

TEST_F(BurnoutDrive, TheOldestFaceRunsWithTheLifetimeAndFreezesAtTheSmokesEnd) {
  struct Fall {
    float t;
    std::uint32_t aelteste;
  };
  // (floor(frac(min(t, 5.2) / 3.2) x 1800) + 1) mod 1800
  for (const Fall f : {Fall{0, 1}, Fall{1.6f, 901}, Fall{3.2f - 1e-4f, 0}}) {
    const RauchWerte w = ablauf().smoke_values(f.t);
    EXPECT_EQ(w.erster[0], f.aelteste) << f.t;
    EXPECT_EQ(w.erster[1], 1800u);
    EXPECT_EQ(w.erster[2], 3000u);
  }
  EXPECT_EQ(ablauf().smoke_values(5.2f).erster[0], ablauf().smoke_values(8).erster[0]);
  EXPECT_NE(ablauf().smoke_values(5.1f).erster[0], ablauf().smoke_values(5.2f).erster[0]);
  const RauchWerte vorher = ablauf().smoke_values(2), nachher = ablauf().smoke_values(6);
  EXPECT_NEAR(vorher.rueck_l[3], 2.6f, 1e-6f);
  EXPECT_NEAR(nachher.rueck_l[3], 1.0f, 1e-6f);
  EXPECT_NE(vorher.rueck_l[0], 0) << "the tail light has no place";
}

class BurnoutOnGpu : public SceneOnSoftwareGpu {};

TEST_F(BurnoutOnGpu, SmokeFillsThePictureBehindTheCarAtEveryStage) {
  const Einstellung klein = reduced(1.0f / 30);
  Burnout szene(*geraet_, *buehne_, world(), klein);
  EXPECT_EQ(szene.describe(), "rauch: 60 Flaechen");
  EXPECT_EQ(szene.szenen_info().name, "burnout");
  for (const float t : {0.5f, 3.0f, 6.5f}) {
    const auto bild = render(szene, t);
    keep(bild, "burnout_" + std::to_string(static_cast<int>(t * 10)) + ".png");
    const BurnoutAblauf& a = szene.ablauf();
    const auto buehne = render_stage(
        [&](Buehne& b) {
          write_car_frame(b, a.car(t), a.car(t), Lichter{{1, 1, 1, 0}, {0, 0.55f, 0, 0}});
          fill_world_uniform(b, a.frame_settings(t));
        },
        1);
    // The smoke rises behind the car's rear, which the camera sees on the right; before the
    // launch it lies over the rear of the car, afterwards it hangs where the car stood.
    const int rauch = changed_pixels(bild, buehne, SZENEN_BREITE / 2, 0, SZENEN_BREITE, SZENEN_HOEHE, 8);
    EXPECT_GT(rauch, static_cast<int>(SZENEN_BREITE * SZENEN_HOEHE / 2 * 0.3)) << "t = " << t;
    EXPECT_LT(changed_pixels(bild, buehne, 0, 0, SZENEN_BREITE / 8, SZENEN_HOEHE, 8), SZENEN_BREITE * SZENEN_HOEHE / 80)
        << "smoke at the left edge, far from the car, t = " << t;
  }
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
