// The jet's flight: continuous in position and attitude over the whole scene and before it,
// at 120 m/s, with the afterburner and the nozzle where the scene's effects expect them.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/jet/flug.h"

namespace quorvalen {
namespace {

Vec3 column(const Mat4& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

TEST(JetFlight, PoseChangesLittleBetweenFineSteps) {
  constexpr float DT = 0.001f;
  JetLage vorher = jet_pose(-2.0f);
  float groesster_sprung = 0;
  for (int i = 1; i <= 10400; ++i) {
    const float t = -2.0f + DT * static_cast<float>(i);
    const JetLage jetzt = jet_pose(t);
    const float weg = distance(jetzt.ort, vorher.ort);
    // 120 m/s; float rounding of positions a few hundred metres out is well below a millimetre.
    EXPECT_NEAR(weg, 120.0f * DT, 0.004f) << "t=" << t;
    groesster_sprung = std::max(groesster_sprung, weg);
    for (int c = 0; c < 3; ++c) {
      // Turn rates: 0.85 rad/s in the pull-up, the wobble's 0.065 rad/s.
      EXPECT_LT(distance(column(jetzt.modell, c), column(vorher.modell, c)), 1.0f * DT) << "t=" << t << " column " << c;
    }
    vorher = jetzt;
  }
  EXPECT_LT(groesster_sprung, 0.125f);
}

TEST(JetFlight, BranchesMeetAtTheirBoundaries) {
  for (const float grenze : {JET_STEIGEN_AB, JET_STEIGEN_AB + JET_BOGEN_DAUER}) {
    const JetLage davor = jet_pose(std::nextafter(grenze, -1.0f));
    const JetLage danach = jet_pose(grenze);
    EXPECT_LT(distance(davor.ort, danach.ort), 1e-3f) << grenze;
    EXPECT_LT(distance(davor.vor, danach.vor), 1e-5f) << grenze;
  }
}

TEST(JetFlight, PathAndAttitudeAtKnownTimes) {
  struct Fall {
    float t;
    Vec3 ort;
    Vec3 vor;
  };
  const float c = std::cos(1.15f), s = std::sin(1.15f);
  const Fall faelle[] = {
      {0.0f, {-390, 76, -42}, {1, 0, 0}},
      {3.0f, {-30, 76, -42}, {1, 0, 0}},
      {3.9f, {78, 76, -42}, {1, 0, 0}},
      {5.2529412f, {206.8608f, 159.50765f, -42}, {c, s, 0}},
      {6.2529412f, {255.8793f, 269.0393f, -42}, {c, s, 0}},
  };
  for (const Fall& f : faelle) {
    const JetLage lage = jet_pose(f.t);
    EXPECT_LT(distance(lage.ort, f.ort), 2e-3f) << f.t;
    EXPECT_LT(distance(lage.vor, f.vor), 1e-5f) << f.t;
    // The model's axes: side, up and nose form a right-handed orthonormal frame with the nose
    // along the flight; the wings stay nearly level.
    EXPECT_NEAR(length(lage.seite), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(lage.seite, lage.oben), 0.0f, 1e-5f);
    EXPECT_LT(distance(cross(lage.seite, lage.oben), lage.vor), 1e-5f);
    EXPECT_LT(std::abs(lage.seite.y), 0.051f);
    EXPECT_EQ(column(lage.modell, 3), lage.ort);
    EXPECT_LT(distance(nozzle_point(lage), lage.ort - 8.4f * lage.vor), 1e-5f);
  }
  // Nose up in the climb: the model's +y turns towards -x.
  EXPECT_LT(jet_pose(6).oben.x, -0.8f);
}

TEST(JetFlight, AfterburnerRisesBetween3_5And4_1Seconds) {
  const std::pair<float, float> faelle[] = {{-1, 0.35f},    {0, 0.35f},   {3.5f, 0.35f},
                                            {3.8f, 0.675f}, {4.1f, 1.0f}, {8.4f, 1.0f}};
  for (const auto& [t, a] : faelle) EXPECT_NEAR(afterburner_strength(t), a, 1e-4f) << t;
}

}  // namespace
}  // namespace quorvalen
