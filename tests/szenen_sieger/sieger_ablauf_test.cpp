// What a podium frame computes on the processor: the camera's swing, the lamps, the bottles and
// corks, the confetti cannons, the parked car and the description of the fluid's load.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/sieger/sieger.h"
#include "szenen/sieger/sieger_ablauf.h"
#include "szenen/wagen/modell.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

constexpr Vec3 P{12, 4, 30};  // a podium point away from the origin

Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

void expect_near(Vec3 a, Vec3 b, float eps, const std::string& was) {
  EXPECT_NEAR(a.x, b.x, eps) << was;
  EXPECT_NEAR(a.y, b.y, eps) << was;
  EXPECT_NEAR(a.z, b.z, eps) << was;
}

// The expected eye and target at the start are P + (-15, 1.5, -9) and P + (0.5, 2.2, -2.8), so a
// camera that ignored the podium point would fail here.
TEST(PodiumFrame, TheCameraStartsOnThePodiumAndSwingsDownToTheCar) {
  struct Fall {
    float v;
    Vec3 auge, ziel;
  };
  // The times -1 and 0 give the same pose, so times before zero hold the start; 5.2 and 9 give the
  // same pose, so the swing is over by 5.2 s and then stays put.
  for (const Fall f :
       {Fall{-1, {-3, 5.5f, 21}, {12.5f, 6.2f, 27.2f}}, Fall{0, {-3, 5.5f, 21}, {12.5f, 6.2f, 27.2f}},
        Fall{5.2f, {4.5f, 2.3f, 17.4f}, {12.8f, 1, 19.5f}}, Fall{9, {4.5f, 2.3f, 17.4f}, {12.8f, 1, 19.5f}}}) {
    const Kamera k = podium_camera(P, f.v);
    expect_near(k.auge, f.auge, 1e-4f, "eye at " + std::to_string(f.v));
    expect_near(k.blickpunkt, f.ziel, 1e-4f, "target at " + std::to_string(f.v));
    EXPECT_EQ(k.sichtwinkel, 44);
  }
  // Before the swing only the slow drift along the balcony moves the eye.
  const Kamera k = podium_camera(P, 2.4f);
  // At 2.4 s the drift's weight is smoothstep of 0.4, which scales a 2 m move in x and a 0.6 m
  // move in z; the eye's height stays at P.y + 1.5.
  const float a = smoothstep01(0.4f);
  expect_near(k.auge, {P.x - 15 + 2 * a, P.y + 1.5f, P.z - 9 + 0.6f * a}, 1e-4f, "eye at 2.4");
}

TEST(PodiumFrame, DuskLightAndEightLampsAimedAtThePodiumAndTheCar) {
  const Aufnahme a = podium_frame(P, 1.5f);
  EXPECT_EQ(a.kamera, podium_camera(P, 1.5f));
  // The previous camera is the same function taken one VORIGES_BILD earlier, not a stored pose.
  EXPECT_EQ(a.kamera_vorher, podium_camera(P, 1.5f - VORIGES_BILD));
  EXPECT_EQ(a.zeit, 1.5f);
  EXPECT_EQ(a.wetter.sonne_hoehe, 2);
  EXPECT_EQ(a.wetter.sonne_richtung, 12);
  EXPECT_EQ(a.wetter.belichtung, 0.95f);
  EXPECT_EQ(a.szene2, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(a.szene, (Vec4f{}));
  EXPECT_EQ(a.schatten_mitte, (Vec3{P.x, P.y - 2.5f, P.z - 4}));
  EXPECT_EQ(a.schatten_halbe_groesse, 13);
  // Only lamps 0, 1, 5 and 7 are checked in full, through the index table below.
  ASSERT_EQ(a.lampen.size(), 8u);
  struct Fall {
    Vec3 ort;
    float reichweite, rot, kegel;
    Vec3 ziel;
  };
  // Lamp 7's position uses a fixed height of 0.4 instead of an offset from P.y, so only that lamp
  // does not follow the podium's height.
  const Fall faelle[] = {{P + Vec3{-6, 4.5f, -13.5f}, 34, 34, 0.9800666f, P + Vec3{-2.5f, 1.9f, 0}},
                         {P + Vec3{0, 5, -14}, 34, 40, 0.9838437f, P + Vec3{0, 2.3f, 0}},
                         {P + Vec3{3.3f, 3.3f, 2.2f}, 18, 17.6f, 0.8525245f, P + Vec3{2, 1, -3.5f}},
                         {{P.x + 9, 0.4f, P.z - 10}, 24, 40, 0.9553365f, P + Vec3{1, 3, -5}}};
  const std::size_t nummern[] = {0, 1, 5, 7};
  for (std::size_t k = 0; k < 4; ++k) {
    const Lampe& l = a.lampen[nummern[k]];
    const Fall& f = faelle[k];
    const std::string was = "lamp " + std::to_string(nummern[k]);
    expect_near({l.ort[0], l.ort[1], l.ort[2]}, f.ort, 1e-5f, was);
    // The fourth slot of each lamp vector is used for other data: the reach in the position, the
    // cone in the colour, and the fixed 0.12 in the direction.
    EXPECT_EQ(l.ort[3], f.reichweite) << was;
    EXPECT_EQ(l.farbe[0], f.rot) << was;
    EXPECT_EQ(l.farbe[3], f.kegel) << was;
    EXPECT_EQ(l.richtung[3], 0.12f) << was;
    const Vec3 r{l.richtung[0], l.richtung[1], l.richtung[2]};
    // The direction must be the unit vector from the lamp to its target, so each target above
    // fixes its lamp's aim.
    expect_near(r, normalize_or(f.ziel - f.ort, {}), 1e-5f, was);
  }
}

TEST(PodiumFrame, TheBottleStandsAlongItsAxisBehindTheHands) {
  // The cases include ±z and a tilted axis next to near-upright ones, so the frame must stay
  // orthonormal even when the axis is perpendicular to y.
  for (const Vec3 achse : {Vec3{0, 1, 0}, normalize_or(Vec3{0.08f, 1, 0}, {}), Vec3{0, 0, 1}, Vec3{0, 0, -1},
                           normalize_or(Vec3{-0.6f, 0.5f, 0.62f}, {})}) {
    const FlaschenStand f{{1, 2, 3}, achse};
    const Mat4 m = bottle_placement(f);
    const std::string was =
        "axis " + std::to_string(achse.x) + " " + std::to_string(achse.y) + " " + std::to_string(achse.z);
    expect_near(column(m, 1), achse, 1e-6f, was);
    // The origin lies 0.11 m back along the axis from the given point.
    expect_near(column(m, 3), f.punkt - 0.11f * achse, 1e-6f, was);
    EXPECT_NEAR(length(column(m, 0)), 1, 1e-5f) << was;
    EXPECT_NEAR(length(column(m, 2)), 1, 1e-5f) << was;
    EXPECT_NEAR(dot(column(m, 0), achse), 0, 1e-5f) << was;
    EXPECT_NEAR(dot(column(m, 2), achse), 0, 1e-5f) << was;
    EXPECT_NEAR(dot(cross(column(m, 0), column(m, 1)), column(m, 2)), 1, 1e-5f) << was;  // right-handed
  }
}

TEST(PodiumFrame, TheCorksPopAtThePopAndFallOutOfSight) {
  const FlaschenStand jetzt{{0, 5, 0}, {0, 1, 0}};
  const FlaschenStand knall{{1, 5, 2}, normalize_or(Vec3{0, 0.6f, 0.8f}, {})};
  // Until the pop: in the bottle, 2 cm beyond the bottle point along its axis of the moment.
  const Mat4 drin = cork_placement(1, 0.34f, jetzt, knall);
  expect_near(column(drin, 3), {0, 5.02f, 0}, 1e-6f, "in the bottle");
  expect_near(column(drin, 1), {0, 1, 0}, 1e-6f, "in the bottle");
  // In flight: 13, 14 and 15 m/s out of the mouth, gravity 9.81.
  struct Fall {
    std::size_t i;
    float u;
  };
  // At u = 0.35 the flight time s is 0, so the pop is at 0.35 s. For example, cork 0 at 0.85: s =
  // 0.5, it moves 0.02 + 13·0.5 = 6.52 m along the axis and drops 4.905·0.25 ≈ 1.23 m.
  for (const Fall f : {Fall{0, 0.35f}, Fall{0, 0.85f}, Fall{1, 0.85f}, Fall{2, 1.35f}}) {
    const float s = f.u - 0.35f;
    const Vec3 erwartet =
        knall.punkt + (0.02f + (13.0f + static_cast<float>(f.i)) * s) * knall.achse - Vec3{0, 4.905f * s * s, 0};
    const Mat4 m = cork_placement(f.i, f.u, jetzt, knall);
    expect_near(column(m, 3), erwartet, 1e-4f, "cork " + std::to_string(f.i) + " at " + std::to_string(f.u));
    // Column 1 stays unit length in flight.
    EXPECT_NEAR(length(column(m, 1)), 1, 1e-5f);
  }
  // Fallen below the ground, and all of them after 2.85 s: hidden far below.
  const FlaschenStand tief{{0, 0.5f, 0}, {0, -1, 0}};
  for (const Fall f : {Fall{0, 0.5f}, Fall{2, 2.86f}, Fall{1, 5}}) {
    const Mat4 m = cork_placement(f.i, f.u, tief, f.u > 2.85f ? knall : tief);
    // A hidden cork gets the identity matrix with a translation of y = -50.
    EXPECT_EQ(m, (Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -50, 0, 1})) << f.u;
  }
}

TEST(PodiumFrame, TwoConfettiCannonsBesideThePodium) {
  const KonfettiWerte w = podium_confetti(P, 0.7f);
  // The first component carries the time passed in; the two cannons below are mirrored in x across
  // P, and so are their aim directions.
  EXPECT_EQ(w.zeit, (Vec4f{0.7f, 1, 0, 1}));
  EXPECT_EQ(w.wagen, (Vec4f{0, 0, 0, 1.3f}));
  EXPECT_EQ(w.masse, (Vec4f{}));
  EXPECT_EQ(w.luft_lo, (Vec4f{}));
  EXPECT_EQ(w.luft_hi, (Vec4f{0, 0, 0, 0.028f}));
  EXPECT_EQ(w.boden, (Vec4f{P.x, P.y, P.z, 0}));
  EXPECT_EQ(w.kanone_a, (Vec4f{P.x - 6.6f, P.y + 0.15f, P.z - 3.1f, 0.6f}));
  EXPECT_EQ(w.kanone_b, (Vec4f{P.x + 6.6f, P.y + 0.15f, P.z - 3.1f, 0.68f}));
  EXPECT_EQ(w.ziel_a, (Vec4f{0.36387703f, 0.9096925f, -0.20013236f, 13}));
  EXPECT_EQ(w.ziel_b, (Vec4f{-0.36387703f, 0.9096925f, -0.20013236f, 13}));
  EXPECT_EQ(w.boden_hoehe, (Vec4f{0, 1, 0, 0}));
  EXPECT_EQ(w.stapel, (std::array<std::uint32_t, 4>{16384, 15000, 0, 0}));
}

TEST(PodiumFrame, TheCarIsParkedBelowTheBalconyFacingAlongTheStraight) {
  // The world is built once for this test and kept for its runs.
  static const WorldAssets welt = std::move(*build_world_assets());
  const WagenZustand w = parked_car(welt.car, P);
  // The body sits at ground height y = 0 while P.y is 4, so the car is parked below the balcony
  // and not at podium height.
  expect_near(column(w.aufbau, 3), {P.x + 0.5f, 0, P.z - 10.5f}, 1e-5f, "body");
  expect_near(column(w.aufbau, 2), {1, 0, 0}, 1e-6f, "model +z");
  EXPECT_EQ(w.lichter, (std::array<float, 5>{0, 1, 1, 0, 0}));
  const std::array<Vec3, RAEDER> drehpunkte = wheel_pivots(welt.car);
  for (std::size_t r = 0; r < RAEDER; ++r) {
    // Each wheel centre is the model's pivot carried through the body matrix.
    expect_near(w.raeder[r].mitte, transform_point(w.aufbau, drehpunkte[r]), 1e-5f, "wheel " + std::to_string(r));
    EXPECT_NEAR(w.raeder[r].richtung.x, 1, 1e-6f);
    EXPECT_EQ(w.raeder[r].einfederung, 0.012f);
    EXPECT_EQ(w.raeder[r].drehung, 0);
    EXPECT_FALSE(w.raeder[r].neu);
  }
}

TEST(PodiumLoad, TheShareGivesTheDropletsAndTheDescription) {
  struct Fall {
    float last;
    std::uint64_t tropfen;
    const char* text;
  };
  // A share of 0.001 or 0 still gives 1000 droplets. The working set grows 96 bytes per droplet:
  // from 40000 to 800000 droplets it rises 72.96 MB for 760000 droplets.
  for (const Fall f : {Fall{1, 800000, "teilchen=800000 radius_m=0.012 arbeitsmenge_mb=89.382912"},
                       Fall{0.05f, 40000, "teilchen=40000 radius_m=0.012 arbeitsmenge_mb=16.422912"},
                       Fall{0.001f, 1000, "teilchen=1000 radius_m=0.012 arbeitsmenge_mb=12.678912"},
                       Fall{0, 1000, "teilchen=1000 radius_m=0.012 arbeitsmenge_mb=12.678912"}}) {
    EXPECT_EQ(podium_droplet_count(f.last), f.tropfen) << f.last;
    EXPECT_EQ(podium_description(podium_droplet_count(f.last)), f.text) << f.last;
  }
}

}  // namespace
}  // namespace quorvalen
