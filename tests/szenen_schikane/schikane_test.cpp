// The chicane scene: the smoke clouds the recorded drive gives birth to, the camera and the
// car's motion on the processor; the frames on llvmpipe with one round of the chain.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/schikane/schikane.h"
#include "szenen/strecke/strecke.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

constexpr std::array<Vec3, RAEDER> PIVOTS{
    {{0.8f, 0.33f, 1.5f}, {-0.8f, 0.33f, 1.5f}, {0.8f, 0.35f, -1.4f}, {-0.8f, 0.35f, -1.4f}}};

// A drive along +x at 20 m/s, all wheels on the ground, nothing sliding.
SuspensionTable straight_drive(std::size_t records) {
  SuspensionTable t;
  for (std::size_t i = 0; i < records; ++i) {
    SuspensionSample s;
    s.groups[1] = {0.01f, 0.01f, 0.01f, 0.01f};
    s.groups[2] = {0.02f * static_cast<float>(i), 0, 0, 1.5707964f};
    t.samples.push_back(s);
  }
  return t;
}

TEST(ChicaneSmoke, CloudsComeFromSlidingRearWheelsAndFromLandings) {
  struct Fall {
    const char* was;
    std::function<void(SuspensionTable&)> fahrt;
    std::size_t wolken;
  };
  const Fall faelle[] = {
      {"no slide", [](SuspensionTable&) {}, 0},
      {"slide below 0.15",
       [](SuspensionTable& t) {
         for (auto& s : t.samples) s.groups[4].w = 0.15f;
       },
       0},
      // 0.5 x 110 x 0.001 a record: 5.445 clouds per rear wheel over 99 records.
      {"rear slide",
       [](SuspensionTable& t) {
         for (auto& s : t.samples) s.groups[4].w = 0.5f;
       },
       10},
      {"rear slide, rear wheels in the air",
       [](SuspensionTable& t) {
         for (auto& s : t.samples) s.groups[4].w = 0.5f, s.groups[1].z = s.groups[1].w = 0;
       },
       0},
      {"front wheel lands after 40 ms",
       [](SuspensionTable& t) {
         for (std::size_t i = 10; i < 50; ++i) t.samples[i].groups[1].x = 0;
       },
       5},
      {"front wheel lands after 20 ms",
       [](SuspensionTable& t) {
         for (std::size_t i = 10; i < 30; ++i) t.samples[i].groups[1].x = 0;
       },
       0},
      {"all four land after 50 ms",
       [](SuspensionTable& t) {
         for (std::size_t i = 10; i < 60; ++i) t.samples[i].groups[1] = {};
       },
       20},
  };
  for (const Fall& f : faelle) {
    SuspensionTable t = straight_drive(100);
    f.fahrt(t);
    EXPECT_EQ(chicane_smoke_clouds(t, PIVOTS, 1024).size(), f.wolken) << f.was;
  }
  EXPECT_TRUE(chicane_smoke_clouds(straight_drive(1), PIVOTS, 1024).empty());
  SuspensionTable lang = straight_drive(20000);
  for (auto& s : lang.samples) s.groups[4].w = 1;
  EXPECT_EQ(chicane_smoke_clouds(lang, PIVOTS, 1024).size(), 1024u);
}

TEST(ChicaneSmoke, ACloudStartsAtItsWheelAndIsThrownAgainstTheDrift) {
  for (const float drift : {0.2f, -0.2f}) {
    SuspensionTable t = straight_drive(100);
    for (auto& s : t.samples) s.groups[4] = {0, 0, drift, 0.5f};
    const auto wolken = chicane_smoke_clouds(t, PIVOTS, 1024);
    ASSERT_FALSE(wolken.empty());
    const Woelkchen& w = wolken.front();
    // The first cloud: rear wheel 3 at the record where its slide reaches one cloud.
    const std::size_t i = static_cast<std::size_t>(std::round(w.geburt[3] / 0.001f)) - 1;
    ASSERT_LT(i + 1, t.samples.size());
    const float car_x = t.samples[i + 1].groups[2].x;
    // Yaw 90 degrees: the car's +z is world +x, its +x is world -z.
    EXPECT_NEAR(w.geburt[0], car_x + PIVOTS[2].z, 0.121f);
    EXPECT_NEAR(w.geburt[2], -PIVOTS[2].x, 0.121f);
    EXPECT_GE(w.geburt[1], 0.06f);
    EXPECT_LE(w.geburt[1], 0.12f);
    // Sideways in the car's frame is along world z: opposite to the drift's sign.
    EXPECT_EQ(w.v0[2] > 0, drift > 0) << drift;
    EXPECT_GE(std::abs(w.v0[2]), 0.6f - 0.4f);
    EXPECT_NEAR(w.v0[0], 0.25f * 20, 0.41f) << "a quarter of the car's speed plus at most 0.4 m/s";
    EXPECT_GE(w.v0[3], 1.0f);
    EXPECT_LT(w.v0[3], 1.6f);
    EXPECT_EQ(w.art[2], 0.075f);
  }
}

class ChicaneDrive : public ::testing::Test {
 protected:
  static const SchikaneAblauf& ablauf() {
    static const SchikaneAblauf a(SceneOnSoftwareGpu::world().suspension, SceneOnSoftwareGpu::world().car,
                                  SceneOnSoftwareGpu::world().track);
    return a;
  }
};

TEST_F(ChicaneDrive, TheCarDrivesThroughTheChicaneAndTheZoomStaysInItsBounds) {
  const TrackLayout& strecke = SceneOnSoftwareGpu::world().track;
  const Vec3 kamera = ablauf().camera_point();
  for (float t = 0; t <= 6.8f; t += 0.1f) {
    const Kamera k = ablauf().camera(t);
    EXPECT_EQ(k.auge, kamera);
    EXPECT_GE(k.sichtwinkel, 5.0f);
    EXPECT_LE(k.sichtwinkel, 40.0f);
    const Mat4& aufbau = ablauf().car(t).aufbau;
    const Vec3 wagen{aufbau[12], aufbau[13], aufbau[14]};
    EXPECT_NEAR(k.blickpunkt.x, wagen.x, 0.5f);
    const TrackPosition wo = locate_on_track(strecke, wagen);
    // Around the kerb hit the car is on the sausage kerb before the first chicane mark.
    if (t > 2.3f && t < 2.7f) {
      EXPECT_GT(wo.laengs, strecke.chicane_marks[0] - 15) << t;
      EXPECT_LT(wo.laengs, strecke.chicane_marks[0] - 3) << t;
    }
    EXPECT_LT(std::abs(wo.quer), 8.0f) << "the car leaves the track at " << t;
  }
  // Before the scene the smoke runs on the table's own clock.
  EXPECT_EQ(ablauf().frame(-0.5f).rauch_zeit, ablauf().drive().time_offset - 0.5f);
  EXPECT_GT(ablauf().frame(2).rauch_zeit, ablauf().frame(1).rauch_zeit);
  // A frame looks its drive up once and gives what the single lookups give.
  const SchikaneBild bild = ablauf().frame(2.5f);
  EXPECT_EQ(bild.wagen.aufbau, ablauf().car(2.5f).aufbau);
  EXPECT_EQ(bild.wagen_vorher.aufbau, ablauf().car(2.5f - 1.0f / 60).aufbau);
  EXPECT_EQ(bild.aufnahme.kamera, ablauf().camera(2.5f));
  EXPECT_EQ(bild.aufnahme.kamera_vorher, ablauf().camera(2.5f - 1.0f / 60));
}

TEST_F(ChicaneDrive, TheRecordedDriveGivesSmoke) {
  const auto wolken = chicane_smoke_clouds(ablauf().drive(), ablauf().wheel_pivots(), 1024);
  EXPECT_GT(wolken.size(), 20u);
  EXPECT_LE(wolken.size(), 1024u);
  // Some of them are born while the scene runs.
  const float anfang = ablauf().frame(0).rauch_zeit, ende = ablauf().frame(6.8f).rauch_zeit;
  EXPECT_TRUE(std::any_of(wolken.begin(), wolken.end(),
                          [&](const Woelkchen& w) { return w.geburt[3] > anfang && w.geburt[3] < ende; }));
}

class ChicaneOnGpu : public SceneOnSoftwareGpu {};

TEST_F(ChicaneOnGpu, TheCarIsInThePictureAtEveryStageAndFramesRepeat) {
  Schikane voll(*geraet_, *buehne_, world(), Einstellung{});
  EXPECT_EQ(voll.rounds(), 4u);
  EXPECT_EQ(voll.describe(),
            "nachbearbeitung: 80 Durchlaeufe (4 x 20); qualm: " + std::to_string(voll.clouds()) + " Woelkchen");

  Schikane szene(*geraet_, *buehne_, world(), reduced(0.1f));
  EXPECT_EQ(szene.rounds(), 1u);
  std::vector<std::uint8_t> beim_bordstein;
  for (const float t : {1.0f, 2.5f, 4.3f}) {
    const auto bild = render(szene, t);
    if (t == 2.5f) beim_bordstein = bild;
    keep(bild, "schikane_" + std::to_string(static_cast<int>(t * 10)) + ".png");
    const SchikaneAblauf& a = szene.ablauf();
    EXPECT_GT(car_shown(bild,
                        [&](Buehne& b) {
                          write_car_frame(b, a.car(t), a.car(t), Lichter{{1, 1, 1, 0}, {0, 0.55f, 0, 0}});
                          fill_world_uniform(b, a.frame(t).aufnahme);
                        }),
              0.6)
        << "t = " << t;
  }
  EXPECT_EQ(render(szene, 2.5f), beim_bordstein);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
