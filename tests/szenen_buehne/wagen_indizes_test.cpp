#include "szenen/buehne/wagen_indizes.h"

#include <gtest/gtest.h>

#include "probe_welt.h"

namespace quorvalen {
namespace {

TEST(ReorderCarIndices, HeadlightGlassOfTheBodyGoesLast) {
  const WagenModell wagen = make_probe_car();
  auto ordnung = reorder_car_indices(wagen);
  ASSERT_TRUE(ordnung.ok()) << ordnung.fehler();
  // The body's two glass quads (4 triangles) leave its range; the box (36 indices) stays.
  EXPECT_EQ(ordnung->bereiche[0], (TeilBereich{0, 36, 0}));
  std::uint32_t weiter = 36;
  for (std::size_t k = 1; k < 9; ++k) {
    EXPECT_EQ(ordnung->bereiche[k].erster_index, weiter) << k;  // no gaps
    EXPECT_EQ(ordnung->bereiche[k].anzahl, wagen.teile[k].indizes) << k;
    EXPECT_EQ(ordnung->bereiche[k].basis_ecke, static_cast<std::int32_t>(wagen.teile[k].erste_ecke)) << k;
    weiter += ordnung->bereiche[k].anzahl;
  }
  EXPECT_EQ(ordnung->glas, (TeilBereich{weiter, 12, 0}));
  ASSERT_EQ(ordnung->indizes.size(), weiter + 12u);
  // Glass triangles keep their order: the first quad, then the quad after the box.
  EXPECT_EQ((std::vector<std::uint32_t>(ordnung->indizes.end() - 12, ordnung->indizes.end())),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 28, 29, 30, 28, 30, 31}));
}

TEST(ReorderCarIndices, OnlyTheFirstVertexDecidesAndOnlyWholeTrianglesCount) {
  WagenModell wagen = make_probe_car();
  // A body triangle whose first vertex is paint but whose others are glass stays in the body.
  wagen.indizes[wagen.teile[0].erster_index + 0] = 4;
  // A wheel part whose count is no multiple of three contributes its whole triangles only.
  wagen.teile[2].indizes -= 2;
  auto ordnung = reorder_car_indices(wagen);
  ASSERT_TRUE(ordnung.ok()) << ordnung.fehler();
  EXPECT_EQ(ordnung->bereiche[0].anzahl, 39u);
  EXPECT_EQ(ordnung->glas.anzahl, 9u);
  EXPECT_EQ(ordnung->bereiche[2].anzahl, wagen.teile[2].indizes - 1);
}

TEST(ReorderCarIndices, RefusesRangesOutsideTheModel) {
  struct Case {
    const char* what;
    void (*damage)(WagenModell&);
  };
  const Case cases[] = {
      {"index range", [](WagenModell& w) { w.teile[3].indizes = static_cast<std::uint32_t>(w.indizes.size()); }},
      {"vertex", [](WagenModell& w) { w.indizes[w.teile[4].erster_index] = 100000; }},
      {"material", [](WagenModell& w) { w.ecken[w.teile[0].erste_ecke].material = 99; }},
      {"four parts", [](WagenModell& w) { w.teile.resize(4); }},
  };
  for (const Case& c : cases) {
    WagenModell wagen = make_probe_car();
    c.damage(wagen);
    EXPECT_FALSE(reorder_car_indices(wagen).ok()) << c.what;
  }
}

}  // namespace
}  // namespace quorvalen
