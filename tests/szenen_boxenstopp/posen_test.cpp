// Everything that moves in the pit stop as a function of time: the car on its jacks, the wheel
// change at each corner, the crew with their tools, the camera, and what a frame sets up.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/boxenstopp/boxenstopp_ablauf.h"
#include "szenen/boxenstopp/boxenstopp_mannschaft.h"
#include "szenen/boxenstopp/boxenstopp_posen.h"
#include "szenen/figuren/haltung.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

const BoxenstoppAblauf& ablauf() {
  static const BoxenstoppAblauf a(SceneOnSoftwareGpu::world().car);
  return a;
}
const Fahrt& drive() { return ablauf().fahrt(); }

Vec3 position(const Mat4& m) { return {m[12], m[13], m[14]}; }

TEST(PitCar, TheFlatSpotsThumpUntilTheJacksLiftTheCar) {
  struct Fall {
    float t;
    float hoehe;        // body height over the drive's own
    float einfederung;  // of every tyre
    bool haengen;       // every wheel 4.5 cm below its pivot
  };
  for (const Fall f : {Fall{4.85f, 0.075f, 0, true}, Fall{7, 0.075f, 0, true}, Fall{9.89f, 0.075f, 0, true},
                       Fall{10.3f, 0, 0.012f, false}, Fall{12, 0, 0.012f, false}}) {
    const WagenZustand z = pit_car_state(drive(), f.t);
    EXPECT_NEAR(z.aufbau[13], f.hoehe, 1e-5f) << f.t;
    for (std::size_t i = 0; i < RAEDER; ++i) {
      EXPECT_NEAR(z.raeder[i].einfederung, f.einfederung, 1e-6f) << f.t;
      const Vec3 nabe = transform_point(z.aufbau, drive().radmitten[i]);
      if (f.haengen) {
        EXPECT_NEAR(nabe.y - z.raeder[i].mitte.y, 0.045f, 1e-4f) << f.t << " wheel " << i;
      }
    }
  }
  // While the wheels turn the body bounces once a turn on the flat spots.
  float auf = 1, ab = -1;
  for (float t = 0; t < 2.7f; t += 0.002f) {
    const float h = pit_car_state(drive(), t).aufbau[13];
    auf = std::min(auf, h);
    ab = std::max(ab, h);
  }
  EXPECT_GT(ab - auf, 0.001f) << "no thump";
  // The brake lights burn from 1.7 s to the drive-away.
  for (const auto& [t, licht] : {std::pair{1.69f, 0.0f}, {1.7f, 1.0f}, {10.59f, 1.0f}, {10.6f, 0.0f}})
    EXPECT_EQ(pit_car_state(drive(), t).lichter[3], licht) << t;
}

TEST(PitWheelChange, EachCornerPullsTheOldWheelOffAndPushesTheNewOneOn) {
  struct Fall {
    std::size_t ecke;
    float anfang;
  };
  for (const Fall f : {Fall{0, 5.0f}, Fall{1, 5.5f}, Fall{2, 5.25f}, Fall{3, 5.75f}}) {
    EXPECT_EQ(wheel_change_start(f.ecke), f.anfang);
    const auto at = [&](float m) { return pit_wheel_change(drive(), f.ecke, f.anfang + m); };
    const Vec3 nabe = pit_car_state(drive(), f.anfang + 0.5f).raeder[f.ecke].mitte;
    EXPECT_FALSE(at(0.49f).alt.ab);
    ASSERT_TRUE(at(0.5f).alt.ab);  // the pull starts with no offset
    EXPECT_LT(distance(position(at(0.5f).alt.lage), nabe), 1e-5f);
    // Pulled straight out along the axle, away from the car's centre line.
    const Vec3 raus = position(at(0.84f).alt.lage);
    EXPECT_GT(std::abs(raus.z - BOX_Z), std::abs(nabe.z - BOX_Z) + 0.2f) << f.ecke;
    // Laid flat on its inner face beside the car: the axle points up or down.
    const LoserRad liegt = at(2).alt;
    EXPECT_NEAR(std::abs(liegt.lage[1]), 1, 1e-5f);
    EXPECT_NEAR(position(liegt.lage).y, drive().innen[f.ecke] + 0.003f, 1e-5f);
    EXPECT_TRUE(at(3.04f).neu.ab);
    EXPECT_FALSE(at(3.05f).neu.ab) << "the new wheel is on at 3.05 s";
    EXPECT_TRUE(at(-1).neu.ab) << "the new wheel waits beside the car";
  }
}

TEST(PitCamera, FollowsTheArrivingCarThenTheKeys) {
  const Kamera null = pit_camera(drive(), 0);
  EXPECT_EQ(null.auge, (Vec3{14.0f, 1.4f, 11.3f}));
  // At 0 s the camera tracks the car, 0.6 m ahead of its origin.
  const float weg = sample_keyframes(drive().zeilen, 0).weg;
  EXPECT_NEAR(null.blickpunkt.x, weg + 0.6f, 1e-4f);
  EXPECT_GT(null.sichtwinkel, 6);
  EXPECT_LT(null.sichtwinkel, 40);
  struct Fall {
    float t;
    Vec3 auge, ziel;
    float sichtwinkel;
  };
  for (const Fall f : {Fall{6.8f, {19.0f, 3.3f, 11.8f}, {23.7f, 0.9f, 17.7f}, 44},
                       Fall{10.65f, {15.0f, 2.1f, 15.0f}, {29.0f, 0.6f, 16.6f}, 44},
                       Fall{15, {14.0f, 2.6f, 14.6f}, {36.0f, 0.5f, 16.6f}, 44},
                       Fall{40, {14.0f, 2.6f, 14.6f}, {36.0f, 0.5f, 16.6f}, 44}}) {
    const Kamera k = pit_camera(drive(), f.t);
    EXPECT_LT(distance(k.auge, f.auge), 1e-4f) << f.t;
    EXPECT_LT(distance(k.blickpunkt, f.ziel), 1e-4f) << f.t;
    EXPECT_NEAR(k.sichtwinkel, f.sichtwinkel, 1e-4f) << f.t;
  }
  // On the way to key 6 the eye swings out through its control point's side.
  EXPECT_LT(pit_camera(drive(), 10.2f).auge.z, 11.0f);
}

TEST(PitCrew, WheelMenWorkAtTheirCornersWithTheGunOnTheNut) {
  for (std::size_t i = 0; i < RAEDER; ++i) {
    const float anfang = wheel_change_start(i);
    const float seite = i % 2 == 0 ? 1.0f : -1.0f;  // the gun's z along the axle
    // Loosening: hands at the grips, the gun straight into the wheel.
    const float t = anfang + 0.25f;
    const BoxenPosen p = pit_stop_poses(drive(), t);
    const Figur& mann = p.figuren[i];
    EXPECT_EQ(mann.aktion.art, handlung::KNIEN);
    EXPECT_EQ(mann.haende, 1u);
    const Vec3 rad = pit_car_state(drive(), t).raeder[i].mitte;
    EXPECT_LT(distance(mann.ort, {rad.x, 0, rad.z}), 1.3f) << i;
    EXPECT_NEAR(p.schrauber[i][8], 0, 1e-5f);
    EXPECT_NEAR(p.schrauber[i][9], 0, 1e-5f);
    EXPECT_NEAR(p.schrauber[i][10], seite, 1e-5f) << i;
    // His hands reach the gun's grips by the wheel nut.
    const Gerippe g = skeleton_of(mann);
    EXPECT_LT(distance(g.haende[0], mann.ziel_minus), 0.05f) << i;
    EXPECT_LT(std::abs(g.haende[0].x - rad.x), 0.1f) << i;
    // Long before and after his corner the gun hangs nearly straight down.
    for (const float ruhe : {anfang - 2, anfang + 5}) {
      const Mat4 s = pit_stop_poses(drive(), ruhe).schrauber[i];
      EXPECT_LT(s[9], -0.9f) << i << " at " << ruhe;
    }
  }
}

TEST(PitCrew, FuelManLollipopManAndDriver) {
  struct Fall {
    float t;
    bool tanken;
  };
  for (const Fall f : {Fall{4.0f, false}, Fall{6, true}, Fall{9.0f, true}, Fall{9.85f, false}, Fall{12, false}}) {
    const BoxenPosen p = pit_stop_poses(drive(), f.t);
    EXPECT_EQ(p.tanken, f.tanken) << f.t;
    EXPECT_EQ(p.figuren[4].aktion.art, handlung::VORBEUGEN);
    // The nozzle points down into the car's side.
    EXPECT_NEAR(p.tankkopf[9], -0.34893736f, 1e-5f);
    EXPECT_LT(distance(position(p.tankkopf), {23.9f, 1.0f, 17.7f}), 0.3f);
  }
  // The lollipop's sign hangs before the car's nose, goes up at 10.2 s, and is upright at the end.
  const Vec3 schild_vorher = position(pit_stop_poses(drive(), 8).schild);
  const Vec3 schild_oben = position(pit_stop_poses(drive(), 11).schild);
  EXPECT_LT(schild_vorher.y, 2.5f);
  EXPECT_GT(schild_oben.y, schild_vorher.y + 0.3f);
  EXPECT_NEAR(pit_stop_poses(drive(), 15).stange[5], 1, 1e-5f);
  // The driver sits in the car and leaves with it.
  const BoxenPosen stand = pit_stop_poses(drive(), 6), weg = pit_stop_poses(drive(), 14);
  EXPECT_EQ(stand.figuren[6].aktion.art, handlung::SITZEN);
  EXPECT_NEAR(stand.figuren[6].ort.z, BOX_Z - 0.36f, 0.05f);
  EXPECT_GT(weg.figuren[6].ort.x, stand.figuren[6].ort.x + 5);
}

TEST(PitFrame, FourLooseWheelsEveryFrame) {
  for (const float t : {0.0f, 5.2f, 6.0f, 7.0f, 9.0f, 14.0f}) {
    const BoxenWagen w = ablauf().car(t);
    ASSERT_EQ(w.lose.size(), RAEDER) << t;
    for (std::uint32_t j = 0; j < RAEDER; ++j) {
      const LosesRad& rad = w.lose[j];
      EXPECT_EQ(rad.ecke, j);
      // Before its change a corner shows its new wheel beside the car, after it the old one.
      const bool nachher = t >= wheel_change_start(j) + 3.05f;
      EXPECT_EQ(rad.neu, !nachher) << t << " corner " << j;
      EXPECT_EQ(w.jetzt.raeder[j].neu, nachher) << t;
    }
  }
  const auto teile = loose_wheel_parts(ablauf().car(14).lose, {0.3f, 0.3f, 0.35f, 0.35f});
  EXPECT_EQ(teile[2].rad, (Vec4f{0, 0, 0.35f, 0}));
  EXPECT_EQ(teile[2].reifen[1], drive().platten[2].tiefe);
}

TEST(PitFrame, RubberStripsGrowWithTheLockedAndTheSpinningWheels) {
  struct Fall {
    float t;
    int spuren;
  };
  for (const Fall f : {Fall{1, 0}, Fall{3, 2}, Fall{5, 4}, Fall{10.5f, 4}, Fall{12, 6}}) {
    const auto spuren = pit_rubber_strips(drive(), f.t);
    int n = 0;
    for (const Spur& s : spuren) n += s.art[0] > 0 ? 1 : 0;
    EXPECT_EQ(n, f.spuren) << f.t;
  }
  // The braking strips stop growing once the car stands; the departure strips end at 38 m.
  EXPECT_EQ(pit_rubber_strips(drive(), 5)[0].lage, pit_rubber_strips(drive(), 9)[0].lage);
  const float pz = drive().radmitten[2].z;
  EXPECT_NEAR(pit_rubber_strips(drive(), 15)[4].lage[1], pz + 38.06f, 1e-4f);
}

TEST(PitFrame, GarageLampsAndBrakeLights) {
  for (const auto& [t, lampen] : {std::pair{0.5f, 2u}, {5.0f, 4u}, {12.0f, 2u}}) {
    const Aufnahme a = ablauf().frame_settings(t, pit_car_state(drive(), t), 0);
    EXPECT_EQ(a.lampen.size(), lampen) << t;
    EXPECT_EQ(a.lampen[1].ort, (Vec4f{27.0f, 4.5f, 30.0f, 14.0f}));
  }
  EXPECT_EQ(ablauf().rear_lights().size(), 2u);
  const Aufnahme a = ablauf().frame_settings(6, pit_car_state(drive(), 6), 1);
  EXPECT_EQ(a.szene[2], 1);
  EXPECT_EQ(a.schatten_mitte, (Vec3{24.0f, 0.0f, 19.6f}));
}

}  // namespace
}  // namespace quorvalen
