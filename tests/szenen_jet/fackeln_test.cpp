// The flares' launch under the jet's tail during the pull-up, their flight, and the lamps and
// camera of a jet frame.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/jet/fackeln.h"
#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/flug.h"
#include "szenen/jet/jet_aufnahme.h"

namespace quorvalen {
namespace {

// The fourth component is dropped. In a flare it holds the launch time in start and the burn time
// in v0.
Vec3 xyz(const Vec4f& v) { return {v[0], v[1], v[2]}; }

// Flares 2p and 2p+1 form pair p and launch within 35 ms after 3.95 + 0.15 p s. For example, flare
// 5 is in pair 2, so it launches between 4.25 and 4.285 s.
TEST(Flares, EightPairsLeaveTheTailDuringThePullUp) {
  const auto fackeln = launch_flares();
  for (std::size_t i = 0; i < FACKELN; ++i) {
    const Fackel& f = fackeln[i];
    const float start = f.start[3];
    const float paar = static_cast<float>(i / 2);
    EXPECT_GE(start, 3.95f + 0.15f * paar) << i;
    EXPECT_LE(start, 3.95f + 0.15f * paar + 0.035f) << i;
    EXPECT_GE(f.v0[3], 2.6f);
    EXPECT_LE(f.v0[3], 3.0f);
    // Behind and below the jet, on its own side of it.
    const JetLage jet = jet_pose(start);
    const Vec3 ab = xyz(f.start) - jet.ort;
    // The offset is measured in the jet's own frame at the flare's launch time: 4.8 m behind, 0.55
    // m below and 0.45 m to the side.
    EXPECT_NEAR(dot(ab, jet.vor), -4.8f, 1e-3f) << i;
    EXPECT_NEAR(dot(ab, jet.oben), -0.55f, 1e-3f) << i;
    // Even flares go to the jet's +seite side, odd ones to the opposite side.
    const float seite = i % 2 == 0 ? 1.0f : -1.0f;
    EXPECT_NEAR(dot(ab, jet.seite), 0.45f * seite, 1e-3f) << i;
    const Vec3 v = xyz(f.v0);
    // The launch velocity is mostly forward, at 108 to 116 m/s along vor.
    EXPECT_GT(dot(v, jet.vor), 108.0f);
    EXPECT_LE(dot(v, jet.vor), 116.0f);
    EXPECT_GT(seite * dot(v, jet.seite), 10.0f);
    EXPECT_LT(dot(v, jet.oben), -6.0f);
  }
}

TEST(Flares, FlyFromTheirLaunchPointAndFallBrakedByTheAir) {
  const Fackel f = launch_flares()[0];
  EXPECT_LT(distance(flare_position(f, 0), xyz(f.start)), 1e-5f);
  // The start velocity at the launch, the falling speed 9.81 / 0.9 m/s in the end.
  constexpr float H = 1e-3f;
  // A forward difference over H = 1 ms approximates the velocity, here at launch and below at 30
  // s.
  const Vec3 v0 = (1.0f / H) * (flare_position(f, H) - flare_position(f, 0));
  EXPECT_LT(distance(v0, xyz(f.v0)), 0.2f);
  const Vec3 spaet = (1.0f / H) * (flare_position(f, 30 + H) - flare_position(f, 30));
  // -9.81 / 0.9 is about -10.9 m/s; by 30 s the sideways drift in x is gone.
  EXPECT_NEAR(spaet.y, -9.81f / 0.9f, 0.05f);
  EXPECT_NEAR(spaet.x, 0.0f, 0.05f);
}

TEST(Flares, BurnOnlyBetweenLaunchAndBurnTime) {
  const Fackel f = launch_flares()[3];
  const float brenndauer = f.v0[3];
  // Pairs of (age, expected weight): 0 before launch and from the burn time on, 0.5 at 25 ms after
  // launch and at 0.275 s before the end, 1 in between.
  const std::pair<float, float> faelle[] = {{-0.01f, 0},
                                            {0, 0},
                                            {0.025f, 0.5f},
                                            {1.0f, 1},
                                            {brenndauer - 0.275f, 0.5f},
                                            {brenndauer, 0},
                                            {brenndauer + 0.01f, 0}};
  for (const auto& [alter, w] : faelle) EXPECT_NEAR(flare_lamp_weight(f, alter), w, 1e-4f) << alter;
  const Fackeln u = make_flares_uniform(5, launch_flares());
  EXPECT_EQ(u.zeit, (Vec4f{5, 16, 128, 0.9f}));
  EXPECT_EQ(u.wind, (Vec4f{2.2f, 0, 0.6f, 0}));
}

TEST(JetFrame, LampsInTheirOrder) {
  const auto fackeln = launch_flares();
  // Before the flares: afterburner, two bursts, four floodlights.
  const auto frueh = jet_lamps(2.0f, fackeln);
  ASSERT_EQ(frueh.size(), 7u);
  // With flares burning, one lamp more at their weighted centre.
  const auto spaet = jet_lamps(5.0f, fackeln);
  ASSERT_EQ(spaet.size(), 8u);
  EXPECT_GT(spaet[7].farbe[0], 70.0f);
  EXPECT_EQ(spaet[7].farbe[3], -2.0f);

  for (const float t : {2.0f, 5.0f}) {
    const auto lampen = jet_lamps(t, fackeln);
    const JetLage jet = jet_pose(t);
    // The afterburner lamp comes first, 2 m behind the nozzle point, with a brightness of 250
    // times the afterburner strength.
    EXPECT_LT(distance(xyz(lampen[0].ort), nozzle_point(jet) - 2.0f * jet.vor), 1e-4f);
    EXPECT_NEAR(lampen[0].farbe[0], 250.0f * afterburner_strength(t), 1e-3f);
    // The two brightest bursts, brightest first.
    const auto slots = burst_slots(t);
    std::vector<float> hell;
    for (const Ausbruch& a : slots) hell.push_back(burst_lamp_brightness(t - a.mitte[3]));
    // Reverse iterators sort in descending order, so hell[0] is the brightest burst.
    std::sort(hell.rbegin(), hell.rend());
    for (int i = 0; i < 2; ++i) {
      const Lampe& l = lampen[1 + i];
      const auto slot =
          std::find_if(slots.begin(), slots.end(), [&](const Ausbruch& a) { return xyz(a.mitte) == xyz(l.ort); });
      ASSERT_NE(slot, slots.end());
      EXPECT_NEAR(l.farbe[0], 400.0f * hell[i] * slot->farbe[0], 1e-3f);
      EXPECT_EQ(l.ort[3], 380.0f);
    }
    for (int i = 0; i < 4; ++i) {
      // The four floodlights follow the bursts, at x = -60, 0, 60 and 120, all at height 26.5 and
      // z = -12.5.
      EXPECT_EQ(xyz(lampen[3 + i].ort), (Vec3{-60.0f + 60.0f * static_cast<float>(i), 26.5f, -12.5f}));
      EXPECT_EQ(lampen[3 + i].farbe[3], 0.73168886f);
    }
  }
}

TEST(JetFrame, CameraLooksUpAndTurnsWithTheJet) {
  const Kamera k0 = jet_camera(0);
  EXPECT_EQ(k0.auge, (Vec3{-12, 1.6f, 22}));
  EXPECT_EQ(k0.blickpunkt, (Vec3{-90, 52, -80}));  // 0.35 x -390 is held at -90
  const Kamera k4 = jet_camera(4);
  EXPECT_NEAR(k4.blickpunkt.x, 0.35f * jet_pose(4).ort.x, 1e-4f);
  EXPECT_EQ(jet_camera(8.4f).blickpunkt.x, 110.0f);
  EXPECT_EQ(k0.sichtwinkel, 56.0f);
  const Aufnahme a = jet_frame(4, launch_flares());
  EXPECT_EQ(a.kamera, k4);
  // The previous camera is the one from one 60 Hz frame earlier.
  EXPECT_EQ(a.kamera_vorher, jet_camera(4 - 1.0f / 60));
  EXPECT_EQ(a.szene[3], afterburner_strength(4));
  EXPECT_EQ(a.wetter.belichtung, 1.15f);
}

}  // namespace
}  // namespace quorvalen
