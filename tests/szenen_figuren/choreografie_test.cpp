// The podium choreography: the winners' figures, and the bottles in their skeletons' hands.
#include "szenen/sieger/choreografie.h"

#include <gtest/gtest.h>

#include "szenen/figuren/haltung.h"
#include "szenen/physik/pool.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

constexpr Vec3 PODIUM{-41.5f, 0.3f, 47.0f};

TEST(PodiumChoreography, TheBottlesMoveFromBothHandsToTheRaisedOne) {
  for (const float u : {-0.5f, 0.2f, 1.0f, 3.0f, 3.5f, 5.0f}) {
    SCOPED_TRACE(u);
    const std::array<Gewinner, 3> g = podium_choreography(PODIUM, u);
    for (const Gewinner& w : g) {
      EXPECT_EQ(w.figur.aktion.art, handlung::HOCHHALTEN);
      EXPECT_EQ(w.figur.haende, 0u);
      const Gerippe s = skeleton_of(w.figur);
      const float lift = w.figur.aktion.a;
      const Vec3 mitte = 0.5f * (s.haende[0] + s.haende[1]);
      const Vec3 erwartet = mitte + lift * (s.haende[0] - mitte);
      EXPECT_NEAR(distance(w.flasche, erwartet), 0, 1e-5f);
      EXPECT_NEAR(distance(w.duese, w.flasche + 0.19f * w.achse), 0, 1e-5f);
    }
    // The winner in the centre stands on the highest step.
    EXPECT_FLOAT_EQ(g[0].figur.ort.y, PODIUM.y + 1.2f);
  }
  // Raised: the bottle in the -x hand high above the head.
  const Gewinner oben = podium_choreography(PODIUM, 4.0f)[0];
  EXPECT_EQ(oben.figur.aktion.a, 1.0f);
  EXPECT_GT(oben.flasche.y, skeleton_of(oben.figur).kopf.y + 0.2f);
  // Once lifted every bottle points nearly straight up and sprays at 0.82 of its table speed.
  const Vec3 hoch = normalize_or(Vec3{0.08f, 1, 0}, {});
  const float tempo[3] = {9.5f, 8.5f, 8.5f};
  for (const float u : {3.5f, 6.0f}) {
    const std::array<Gewinner, 3> g = podium_choreography(PODIUM, u);
    for (std::size_t i = 0; i < g.size(); ++i) {
      EXPECT_NEAR(distance(g[i].achse, hoch), 0, 1e-5f) << u << " " << i;
      EXPECT_NEAR(g[i].tempo, 0.82f * tempo[i], 1e-5f) << u << " " << i;
    }
  }
}

TEST(PodiumChoreography, TheSprayLeavesTheWinnersForwardAndTheFluidUsesTheSameNozzles) {
  const std::array<Gewinner, 3> g = podium_choreography(PODIUM, 1.0f);
  const BottleSource quelle = podium_bottle_source(PODIUM, winner_hands());
  const Bottles b = quelle(60);
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3 vorn{std::sin(g[i].figur.richtung), 0, std::cos(g[i].figur.richtung)};
    EXPECT_GT(dot(g[i].achse, vorn), 0.3f);
    EXPECT_GT(g[i].achse.y, 0.5f);  // upwards
    EXPECT_EQ(b[i].mouth, g[i].duese);
    EXPECT_EQ(b[i].direction, g[i].achse);
  }
}

// The measured fluid stock is sprayed from the winners' real hands: its first droplets leave the
// choreography's nozzles.
TEST(PodiumChoreography, TheFluidStockIsBornAtTheNozzlesOfTheWinnersHands) {
  Ergebnis<WorldAssets> welt = build_world_assets();
  ASSERT_TRUE(welt.ok()) << welt.fehler();
  Fluessigkeit f = podium_fluid_state(*welt, 0.002f);
  auto pool = start_pool(1, {});
  while (f.alive == 0 && f.tick < 60) step_fluid(f, *pool);
  ASSERT_GT(f.alive, 0u);
  const std::array<Gewinner, 3> g = podium_choreography(welt->track.podium_anchor, static_cast<float>(f.tick) / 60.0f);
  for (std::uint64_t i = 0; i < f.alive; ++i) {
    const Vec3 p{f.droplets[i].x, f.droplets[i].y, f.droplets[i].z};
    float naechste = 1e9f;
    for (const Gewinner& w : g) naechste = std::min(naechste, distance(p, w.duese));
    EXPECT_LT(naechste, 0.4f) << i;
  }
}

}  // namespace
}  // namespace quorvalen
