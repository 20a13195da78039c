// The generated rims: what replaces the delivered rim, and wheels that are refused.
#include <cmath>

#include <gtest/gtest.h>

#include "szenen/felge/felge.h"
#include "szenen/wagen/korrekturen.h"
#include "szenen/wagen/wagen_datei.h"

namespace quorvalen {
namespace {

// The four arrays build_rims works on, laid out like the car model: parts, materials, vertices and
// indices.
struct Modell {
  std::vector<WagenTeil> teile;
  std::vector<WagenMaterial> materialien;
  std::vector<WagenEcke> ecken;
  std::vector<std::uint32_t> indizes;
};

// Grey and opaque, with only the role varying between test materials.
WagenMaterial material(std::uint32_t rolle) { return {{0.5f, 0.5f, 0.5f, 1}, 0, 0.5f, {0, 0, 0}, -1, rolle}; }

// A body of one triangle and four wheels, each a ring of triangles whose vertices carry the
// given materials (at the given radius and axial offset) plus one tyre triangle.
Modell small_car(const std::vector<std::uint32_t>& wheel_materials, float x = 0.16f, float r = 0.24f) {
  Modell m;
  // Materials 0, 2 and 3 are surfaces and material 1 is the tyre, so the wheel lists below pick
  // rim candidates from 2 and 3.
  m.materialien = {material(rolle::R_FLAECHE), material(rolle::R_REIFEN), material(rolle::R_FLAECHE),
                   material(rolle::R_FLAECHE)};
  // Each part starts at the current ends of both arrays, so parts lie back to back. Its indices
  // count from its own first vertex, as the rim test reads them.
  auto add_part = [&](Vec3 pivot, const std::vector<std::uint32_t>& mats) {
    WagenTeil t;
    t.drehpunkt = pivot;
    t.erste_ecke = static_cast<std::uint32_t>(m.ecken.size());
    t.erster_index = static_cast<std::uint32_t>(m.indizes.size());
    std::uint32_t k = 0;
    for (const std::uint32_t mat : mats) {
      for (int c = 0; c < 3; ++c) {
        // phi advances 0.3 rad per vertex, so triangle k spans 0.9k to 0.9k + 0.6 rad. Its first
        // vertex sits at the full axial offset x and the other two at half of it.
        const float phi = 0.3f * static_cast<float>(3 * k + c);
        m.ecken.push_back({{x * (c == 0 ? 1.0f : 0.5f), r * std::cos(phi), r * std::sin(phi)}, {1, 0, 0}, {0, 0}, mat});
        m.indizes.push_back(3 * k + c);
      }
      ++k;
    }
    // Every triangle has its own three vertices, so a part's vertex and index counts are equal.
    t.ecken = t.indizes = 3 * k;
    m.teile.push_back(t);
  };
  add_part({0, 0, 0}, {0});
  // The wheel pivots alternate in sign of x, which decides which side the lip must face.
  for (const float px : {0.8f, -0.8f, 0.8f, -0.8f}) add_part({px, 0.3f, 0}, wheel_materials);
  return m;
}

Status rims(Modell& m) { return build_rims(m.teile, m.materialien, m.ecken, m.indizes); }

TEST(Rims, ReplaceTheDeliveredRimOfTheEmbeddedCar) {
  auto car = read_car_model();
  ASSERT_TRUE(car.ok()) << car.fehler();
  // A copy taken before build_rims, so the growth of each part can be checked.
  const std::vector<WagenTeil> before = car->teile;
  ASSERT_TRUE(build_rims(car->teile, car->materialien, car->ecken, car->indizes).ok());
  // One material is appended as index 25, and its colour is checked next.
  ASSERT_EQ(car->materialien.size(), 26u);
  EXPECT_EQ(car->materialien[25].farbe, (std::array<float, 4>{0.73f, 0.127f, 0.0103f, 1}));
  // Parts must stay contiguous: each starts where the previous one ended, and the totals must end
  // at the arrays' sizes.
  std::uint32_t next_vertex = 0, next_index = 0;
  for (std::size_t p = 0; p < car->teile.size(); ++p) {
    const WagenTeil& t = car->teile[p];
    EXPECT_EQ(t.erste_ecke, next_vertex);
    EXPECT_EQ(t.erster_index, next_index);
    next_vertex += t.ecken;
    next_index += t.indizes;
    const bool wheel = p >= 1 && p <= 4;
    // Lip 4, barrel 2 and hub 3 segments of 2 x 120 vertices; ten spoke arms of 66.
    EXPECT_EQ(t.ecken, before[p].ecken + (wheel ? 9 * 240 + 660 : 0)) << p;
    if (!wheel) continue;
    const float side = t.drehpunkt.x >= 0 ? 1.0f : -1.0f;
    std::uint32_t old_rim_triangles = 0;
    // Steps one triangle at a time and reads the material of its first vertex.
    for (std::uint32_t k = 0; k < t.indizes; k += 3) {
      const WagenEcke& first = car->ecken[t.erste_ecke + car->indizes[t.erster_index + k]];
      // Triangles of material 21 count as the delivered rim; none may remain.
      if (first.material == 21) ++old_rim_triangles;
      if (first.material == 25) {
        EXPECT_GT(side * first.ort.x, 0.1f) << p;  // the lip faces away from the car
      }
    }
    EXPECT_EQ(old_rim_triangles, 0u) << p;
  }
  EXPECT_EQ(next_vertex, car->ecken.size());
  EXPECT_EQ(next_index, car->indizes.size());
}

TEST(Rims, RefuseWheelsWithoutARimOrWithAnOddOne) {
  // Both materials are the tyre's, so no rim candidate exists. The next two are refused for a
  // width of 0.3 and for a radius of 0.149; the same car with 0.16 and 0.24 is accepted below.
  Modell tyres_only = small_car({1, 1});
  EXPECT_EQ(rims(tyres_only).fehler(), "ein Rad ohne Felge");
  Modell wide = small_car({2, 1}, 0.3f);
  EXPECT_EQ(rims(wide).fehler(), "Rad 0: die Felge hat unerwartete Masse (0.300 m breit, Radius 0.240 m)");
  Modell small = small_car({2, 1}, 0.16f, 0.149f);
  EXPECT_EQ(rims(small).fehler(), "Rad 0: die Felge hat unerwartete Masse (0.160 m breit, Radius 0.149 m)");
}

TEST(Rims, TakeTheHigherMaterialOnEqualCountsAndMirrorOnTheLeft) {
  // Materials 2 and 3 each cover one triangle. On this tie the higher index, 3, becomes the rim
  // and its triangle is dropped, so the tyre triangle moves from index offset 6 to 3.
  Modell m = small_car({2, 3, 1});
  ASSERT_TRUE(rims(m).ok());
  // Material 3 is the rim: its triangle is gone, material 2's stays, and so does the tyre's.
  for (std::size_t p = 1; p <= 4; ++p) {
    const WagenTeil& t = m.teile[p];
    EXPECT_EQ(m.ecken[t.erste_ecke + m.indizes[t.erster_index]].material, 2u);
    EXPECT_EQ(m.ecken[t.erste_ecke + m.indizes[t.erster_index + 3]].material, 1u);
    const float side = t.drehpunkt.x >= 0 ? 1.0f : -1.0f;
    // The first nine vertices are the original ones; among the generated ones after them, material
    // 6 marks the lip.
    for (std::uint32_t k = 9; k < t.ecken; ++k) {
      const WagenEcke& e = m.ecken[t.erste_ecke + k];
      if (e.material == 6) {
        ASSERT_GT(side * e.ort.x, 0) << p;  // the lip on the outer side
      }
    }
  }
}

TEST(Rims, FacingTrianglesFollowTheFirstVertexNormal) {
  Felgennetz netz;
  netz.ecken = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0}, 0}, {{1, 0, 0}, {0, 0, 1}, {0, 0}, 0}, {{0, 1, 0}, {0, 0, 1}, {0, 0}, 0}};
  // With a +z normal, 0, 1, 2 winds counter-clockwise seen from +z and is kept. After the normal
  // is flipped, the same call reverses the winding to 0, 2, 1.
  push_facing_triangle(netz, 0, 1, 2);
  netz.ecken[0].normale = {0, 0, -1};
  push_facing_triangle(netz, 0, 1, 2);
  EXPECT_EQ(netz.indizes, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 1}));
}

TEST(CarCorrections, TrueTheTreadAndGiveMirrorsAndRedDetailsTheirMaterials) {
  std::vector<WagenMaterial> mats = {material(rolle::R_REIFEN),
                                     material(rolle::R_GLAS),
                                     {{0.4f, 0.048f, 0.04f, 1}, 0.35f, 0.34f, {0, 0, 0}, -1, rolle::R_FLAECHE}};
  std::vector<WagenEcke> ecken = {
      {{0, 0.33f, 0}, {0, 1, 0}, {0, 0}, 0},             // the largest tread radius
      {{0.05f, 0, 0.325f}, {0.2f, 0, 1}, {0, 0}, 0},     // 5 mm in: moved out, normal made radial
      {{0.12f, 0.325f, 0}, {0.9f, 0.4f, 0}, {0, 0}, 0},  // moved out, normal kept (|x| >= 0.105)
      {{0.14f, 0.325f, 0}, {1, 0, 0}, {0, 0}, 0},        // beyond the tread
      {{0, 0.317f, 0}, {0, 1, 0}, {0, 0}, 0},            // more than 12 mm in
  };
  true_tyre_tread(0, 5, mats, ecken);
  // The radius is measured in the y-z plane: z 0.325 lies 5 mm inside 0.33 and ends at exactly
  // 0.33.
  EXPECT_NEAR(ecken[1].ort.z, 0.33f, 1e-6f);
  EXPECT_EQ(ecken[1].normale, (Vec3{0, 0, 1}));
  EXPECT_NEAR(ecken[2].ort.y, 0.33f, 1e-6f);
  EXPECT_EQ(ecken[2].normale, (Vec3{0.9f, 0.4f, 0}));
  EXPECT_EQ(ecken[3].ort.y, 0.325f);
  EXPECT_EQ(ecken[4].ort.y, 0.317f);

  std::vector<WagenTeil> teile(9);
  std::vector<WagenEcke> car = {{{0.95f, 0.9f, 0.5f}, {0, 0, -1}, {0, 0}, 1},  // body: mirror glass
                                {{0.5f, 0.9f, 0.5f}, {0, 0, -1}, {0, 0}, 1},   // body: a window
                                {{0, 0, 0}, {0, 1, 0}, {0, 0}, 2},             // wheel 1: red detail
                                {{0, 0, 0}, {0, 1, 0}, {0, 0}, 2}};            // calliper: red stays
  teile[0] = {{}, {}, {}, 0, 2, 0, 0};
  teile[1] = {{}, {}, {}, 2, 1, 0, 0};
  teile[5] = {{}, {}, {}, 3, 1, 0, 0};
  adjust_car_materials(teile, mats, car);
  // Two materials are appended: 3 for the red details on wheels and 4 for mirror glass.
  ASSERT_EQ(mats.size(), 5u);
  EXPECT_EQ(mats[4].rolle, rolle::R_SPIEGEL);
  EXPECT_EQ(car[0].material, 4u);
  // The mirror vertex moves 6 mm along its normal, from z 0.5 to 0.494.
  EXPECT_NEAR(car[0].ort.z, 0.494f, 1e-6f);
  EXPECT_EQ(car[1].material, 1u);
  EXPECT_EQ(car[2].material, 3u);
  EXPECT_EQ(car[3].material, 2u);
}

}  // namespace
}  // namespace quorvalen
