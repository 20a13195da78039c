// The fireworks' timetable: every slot relights every 2.6 s from before the scene's start until
// 5.2 s, and from then on the records stay as they are; the jet's smoke trail follows the
// nozzles over the last 9 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/flug.h"

namespace quorvalen {
namespace {

bool same(const Ausbruch& a, const Ausbruch& b) { return std::memcmp(&a, &b, sizeof(Ausbruch)) == 0; }

TEST(Fireworks, AtTheStartEveryBurstHasIgnitedWithinOneLifetime) {
  const auto slots = burst_slots(0);
  for (std::size_t k = 0; k < PLAETZE; ++k) {
    EXPECT_EQ(burst_generation(k, 0), 0) << k;
    // Slot k's timetable: it ignites up to 0.15 s after (k / 16 - 1) x 2.6 s, then every 2.6 s.
    const float plan = (static_cast<float>(k) / 16.0f - 1.0f) * AUSBRUCH_LEBEN;
    EXPECT_GE(slots[k].mitte[3], plan) << k;
    EXPECT_LE(slots[k].mitte[3], plan + 0.15f) << k;
    EXPECT_LE(slots[k].mitte[3], 0.0f) << k;
  }
  // The slots spread over the lifetime: one ignited in the last fifth of a second, one long ago.
  const auto [jung, alt] = std::minmax_element(
      slots.begin(), slots.end(), [](const Ausbruch& a, const Ausbruch& b) { return a.mitte[3] > b.mitte[3]; });
  EXPECT_GT(jung->mitte[3], -0.2f);
  EXPECT_LT(alt->mitte[3], -2.3f);
}

TEST(Fireworks, SlotsRelightOnTheirScheduleAndFreezeAfter5_2Seconds) {
  constexpr float DT = 0.002f;
  std::array<int, PLAETZE> zuendungen{};
  auto vorher = burst_slots(0);
  for (int i = 1; i <= 4200; ++i) {
    const float t = DT * static_cast<float>(i);
    const auto jetzt = burst_slots(t);
    for (std::size_t k = 0; k < PLAETZE; ++k) {
      const float zuendung = jetzt[k].mitte[3];
      // The slot's current burst ignited at most one lifetime ago (at 5.2 s at the latest).
      EXPECT_LE(zuendung, std::min(t, LETZTE_ZUENDUNG_BIS) + 1e-5f) << k << " t=" << t;
      EXPECT_GT(zuendung, std::min(t, LETZTE_ZUENDUNG_BIS) - AUSBRUCH_LEBEN - 1e-5f) << k << " t=" << t;
      const bool neu = burst_generation(k, t) != burst_generation(k, t - DT);
      // A record changes exactly when its generation does, and then relights 2.6 s later.
      EXPECT_EQ(!same(jetzt[k], vorher[k]), neu) << k << " t=" << t;
      if (neu) {
        ++zuendungen[k];
        EXPECT_NEAR(zuendung, vorher[k].mitte[3] + AUSBRUCH_LEBEN, 1e-5f) << k;
        EXPECT_NEAR(zuendung, t, DT + 1e-5f) << k;
      }
    }
    vorher = jetzt;
  }
  // Every slot relights twice before 5.2 s, then never again.
  for (std::size_t k = 0; k < PLAETZE; ++k) EXPECT_EQ(zuendungen[k], 2) << k;
  const auto fest = burst_slots(LETZTE_ZUENDUNG_BIS);
  for (const float t : {5.3f, 6.6f, 8.4f, 100.0f}) {
    const auto spaeter = burst_slots(t);
    for (std::size_t k = 0; k < PLAETZE; ++k) EXPECT_TRUE(same(spaeter[k], fest[k])) << k << " t=" << t;
  }
}

TEST(Fireworks, BurstsLieBehindTheJetWithColoursOfThePalette) {
  const std::array<std::array<float, 3>, 8> palette{{{1.0f, 0.12f, 0.08f},
                                                     {0.15f, 1.0f, 0.25f},
                                                     {0.2f, 0.35f, 1.0f},
                                                     {0.75f, 0.25f, 1.0f},
                                                     {1.0f, 0.7f, 0.25f},
                                                     {0.95f, 0.95f, 1.0f},
                                                     {1.0f, 0.35f, 0.05f},
                                                     {0.1f, 0.75f, 1.0f}}};
  int weiden_frueh = 0, frueh = 0, weiden_spaet = 0, spaet = 0;
  for (float t = -30; t < 5.2f; t += 0.1f) {
    for (const Ausbruch& a : burst_slots(t)) {
      EXPECT_GE(a.mitte[0], -135.0f);
      EXPECT_LE(a.mitte[0], 135.0f);
      EXPECT_GE(a.mitte[1], 34.0f);
      EXPECT_LE(a.mitte[1], 76.0f);
      EXPECT_GE(a.mitte[2], -112.0f);
      EXPECT_LE(a.mitte[2], -62.0f);
      const bool weide = a.farbe[3] == 1.0f;
      if (weide) {
        EXPECT_EQ(a.farbe[0], 1.0f);
        EXPECT_EQ(a.farbe[1], 0.62f);
        EXPECT_EQ(a.farbe[2], 0.22f);
      } else {
        EXPECT_EQ(a.farbe[3], 0.0f);
        EXPECT_TRUE(std::any_of(palette.begin(), palette.end(), [&](const auto& c) {
          return c[0] == a.farbe[0] && c[1] == a.farbe[1] && c[2] == a.farbe[2];
        }));
      }
      (a.mitte[3] > 3.4f ? spaet : frueh) += 1;
      (a.mitte[3] > 3.4f ? weiden_spaet : weiden_frueh) += weide ? 1 : 0;
    }
  }
  // A quarter willows before 3.4 s, three quarters in the finale.
  EXPECT_NEAR(static_cast<double>(weiden_frueh) / frueh, 0.25, 0.08);
  EXPECT_NEAR(static_cast<double>(weiden_spaet) / spaet, 0.75, 0.15);
}

TEST(Fireworks, TrailRunsFromNineSecondsAgoToTheNozzles) {
  for (const float t : {0.0f, 4.4f, 8.4f}) {
    const auto spur = smoke_trail(t);
    EXPECT_NEAR(spur.front()[3], t - 9.0f, 1e-5f);
    EXPECT_FLOAT_EQ(spur.back()[3], t);
    const JetLage jetzt = jet_pose(t);
    const Vec3 duese = nozzle_point(jetzt);
    EXPECT_LT(distance({spur.back()[0], spur.back()[1], spur.back()[2]}, duese), 1e-4f);
    for (std::size_t i = 0; i < SPURPUNKTE; ++i) {
      EXPECT_EQ(spur[i][2], -42.0f);
      if (i > 0) EXPECT_GT(spur[i][3], spur[i - 1][3]);
      // Points crowd near the jet.
      if (i > 1) EXPECT_LT(spur[i][3] - spur[i - 1][3], spur[i - 1][3] - spur[i - 2][3] + 1e-6f);
    }
  }
  // Before the scene the trail follows the level approach.
  const auto spur = smoke_trail(0);
  EXPECT_NEAR(spur.front()[0], 120.0f * -9.0f - 390.0f - 8.4f, 1e-3f);
  EXPECT_EQ(spur.front()[1], 76.0f);
}

TEST(Fireworks, UniformCarriesTheCountsAndTheJet) {
  const Feuerwerk fw = make_fireworks(4.5f, 32, 600000);
  EXPECT_EQ(fw.zahlen, (std::array<std::uint32_t, 4>{600000, 48, 16, 32}));
  EXPECT_EQ(fw.zeit, (Vec4f{4.5f, 32, 600000, 48}));
  const JetLage lage = jet_pose(4.5f);
  const Vec3 duese = nozzle_point(lage);
  EXPECT_EQ(fw.jet, (Vec4f{duese.x, duese.y, duese.z, 1.0f}));
  EXPECT_EQ(fw.jet_vor, (Vec4f{lage.vor.x, lage.vor.y, lage.vor.z, 0}));
  EXPECT_EQ(fw.bild, (Vec4f{2560, 1440, 1.0f / 2560, 1.0f / 1440}));
}

TEST(Fireworks, BurstLampBrightnessDecays) {
  EXPECT_EQ(burst_lamp_brightness(-0.01f), 0.0f);
  EXPECT_FLOAT_EQ(burst_lamp_brightness(0), 7.2f);
  EXPECT_NEAR(burst_lamp_brightness(0.8f), 6 * std::exp(-7.2f) + 1.2f * std::exp(-1.0f), 1e-6f);
}

}  // namespace
}  // namespace quorvalen
