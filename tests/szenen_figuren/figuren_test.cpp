// Crew figures on the processor: the action poses, the closed mesh with the same counts in
// every pose, and the hidden slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "szenen/figuren/figur_netz.h"
#include "szenen/figuren/figuren.h"
#include "szenen/figuren/haltung.h"

namespace quorvalen {
namespace {

Figur figure(std::uint32_t art, float a, float b = 0, Vec3 ort = {}, float richtung = 0) {
  Figur f;
  f.aktion = {art, a, b};
  f.ort = ort;
  f.richtung = richtung;
  return f;
}

TEST(FigurePose, KindsClampTheirAmountsAndBlendTowardsTheCheer) {
  EXPECT_EQ(figure_pose({handlung::KNIEN, 5, 0}), figure_pose({handlung::KNIEN, 2, 0}));
  EXPECT_EQ(figure_pose({handlung::VORBEUGEN, -1, 0}), figure_pose({handlung::STEHEN, 0, 0}));
  EXPECT_EQ(figure_pose({17, 0.3f, 0}), figure_pose({handlung::STEHEN, 0, 0}));
  const FigurPose hoch = figure_pose({handlung::HOCHHALTEN, 1, 0});
  EXPECT_FLOAT_EQ(hoch[6], 2.75f);  // shoulder, +x side: the cheer's
  EXPECT_FLOAT_EQ(hoch[7], 2.95f);  // shoulder, -x side: the raised bottle
  const FigurPose vorn = figure_pose({handlung::HOCHHALTEN, -3, 0.7f});
  EXPECT_FLOAT_EQ(vorn[6], 1.35f);
  EXPECT_FLOAT_EQ(vorn[7], 1.05f);
  EXPECT_NEAR(figure_pose({handlung::JUBELN, 0.25f, 0})[0], 0.93f + 0.03f, 1e-6f);
  EXPECT_FLOAT_EQ(figure_pose({handlung::JUBELN, 0.75f, 0})[0], 0.93f);
}

TEST(FigureMesh, EveryPoseHasTheTemplatesCounts) {
  EXPECT_EQ(figure_mesh_size().ecken, 2308u);
  EXPECT_EQ(figure_mesh_size().indizes, 11580u);
  const Figur faelle[] = {figure(handlung::STEHEN, 0),
                          figure(handlung::VORBEUGEN, 0.7f),
                          figure(handlung::SITZEN, 0),
                          figure(handlung::KNIEN, 1.3f),
                          figure(handlung::JUBELN, 0.4f),
                          figure(handlung::HOCHHALTEN, 0.5f, 0.3f),
                          figure(handlung::KNIEN, 2, 0, {24, 0, 15.7f}, 3.1f)};
  for (Figur f : faelle) {
    f.haende = f.aktion.art == handlung::KNIEN ? 1u : 0u;  // arms solved towards targets, too
    f.ziel_minus = f.ort + Vec3{0.3f, 0.4f, 0.5f};
    f.ziel_plus = f.ort + Vec3{-2, 1, 0};  // out of reach: clamped by the skeleton
    Netz netz;
    build_figure_mesh(netz, f);
    SCOPED_TRACE(f.aktion.art);
    ASSERT_EQ(netz.ecken.size(), 2308u);
    ASSERT_EQ(netz.indizes.size(), 11580u);
    for (const Ecke& e : netz.ecken) {
      ASSERT_TRUE(std::isfinite(e.ort.x) && std::isfinite(e.ort.y) && std::isfinite(e.ort.z));
      ASSERT_NEAR(length(e.normale), 1.0f, 1e-3f);
    }
    EXPECT_LT(*std::max_element(netz.indizes.begin(), netz.indizes.end()), 2308u);
  }
}

TEST(FigureMesh, AStandingFigureReachesFromTheGroundToItsHelmet) {
  Netz netz;
  build_figure_mesh(netz, figure(handlung::STEHEN, 0, 0, {3, 0.5f, -2}, 1.1f));
  float unten = 1e9f, oben = -1e9f;
  for (const Ecke& e : netz.ecken) {
    unten = std::min(unten, e.ort.y);
    oben = std::max(oben, e.ort.y);
  }
  // Boot soles flat on the ground below the figure, helmet top above the head at 1.65 m.
  EXPECT_NEAR(unten, 0.5f, 0.015f);
  EXPECT_NEAR(oben, 0.5f + 1.65f + 0.018f + 0.134f, 0.02f);
  // Materials in their pieces' order: torso, its bottom, the neck cap, then the legs.
  EXPECT_EQ(netz.ecken[0].material, mat::M_RUMPF);
  EXPECT_EQ(netz.ecken[253 + 23].material, mat::M_HAUBE);
  EXPECT_EQ(netz.ecken[253 + 46].material, mat::M_ANZUG);
  EXPECT_EQ(netz.ecken.back().material, mat::M_HELM);
}

TEST(FigureMesh, AFigureElsewhereIsTheSameMeshMoved) {
  Netz hier, dort;
  build_figure_mesh(hier, figure(handlung::KNIEN, 1, 0, {}, 0.4f));
  build_figure_mesh(dort, figure(handlung::KNIEN, 1, 0, {10, 2, -5}, 0.4f));
  for (std::size_t i = 0; i < hier.ecken.size(); i += 97) {
    EXPECT_NEAR(dort.ecken[i].ort.x - hier.ecken[i].ort.x, 10, 1e-3f);
    EXPECT_NEAR(dort.ecken[i].ort.y - hier.ecken[i].ort.y, 2, 1e-3f);
    EXPECT_NEAR(dort.ecken[i].ort.z - hier.ecken[i].ort.z, -5, 1e-3f);
  }
  EXPECT_EQ(hier.indizes, dort.indizes);
}

TEST(CrewFigures, SlotsWithoutAFigureAreHiddenAndExtraFiguresIgnored) {
  Figuren f;
  f.anzahl = 3;
  f.ecken_je_figur = figure_mesh_size().ecken;
  f.ecken.resize(f.anzahl * f.ecken_je_figur);
  mesh_crew_figures(f, {});
  EXPECT_TRUE(std::all_of(f.ecken.begin(), f.ecken.end(), [](const Ecke& e) { return e.ort.y == -1000; }));
  const Figur vier[4] = {figure(0, 0, 0, {1, 0, 0}), figure(0, 0, 0, {2, 0, 0}), figure(0, 0, 0, {3, 0, 0}),
                         figure(0, 0, 0, {4, 0, 0})};
  mesh_crew_figures(f, std::span(vier, 2));
  EXPECT_NEAR(f.ecken[f.ecken_je_figur].ort.x, 2, 0.5f);
  EXPECT_EQ(f.ecken[2 * f.ecken_je_figur].ort.y, -1000);
  mesh_crew_figures(f, vier);
  EXPECT_NEAR(f.ecken[2 * f.ecken_je_figur].ort.x, 3, 0.5f);
  // The slots hold exactly the vertices of the whole mesh, built without its indices.
  Netz netz;
  build_figure_mesh(netz, vier[1]);
  ASSERT_EQ(f.ecken.size(), 3 * netz.ecken.size());
  EXPECT_EQ(std::memcmp(f.ecken.data() + f.ecken_je_figur, netz.ecken.data(), netz.ecken.size() * sizeof(Ecke)), 0);
}

// Slots kept from an earlier frame must hold what meshing the current list from nothing gives:
// a pose changed in one bit (even a zero's sign), a figure leaving or coming back.
TEST(CrewFigures, KeptSlotsMatchAFreshMeshingAndOnlyChangedSlotsAreReported) {
  const auto crew = [] {
    Figuren f;
    f.anzahl = 3;
    f.ecken_je_figur = figure_mesh_size().ecken;
    return f;
  };
  const Figur a = figure(handlung::KNIEN, 1, 0, {1, 0, 0}), b = figure(handlung::STEHEN, 0, 0, {2, 0, 0});
  Figur b_gedreht = b;
  b_gedreht.richtung = -0.0f;
  Figur a_weiter = a;
  a_weiter.ort.x = std::nextafter(a.ort.x, 2.0f);
  struct Schritt {
    std::vector<Figur> liste;
    std::uint64_t erster, ende;  // the changed slots; erster >= ende when none
  };
  const Schritt schritte[] = {
      {{a, b}, 0, 3},          // the first meshing fills every slot
      {{a, b}, 3, 0},          // nothing changed
      {{a, b_gedreht}, 1, 2},  // a zero's sign
      {{a_weiter, b_gedreht, a}, 0, 3},
      {{a_weiter}, 1, 3},     // two figures leave
      {{a_weiter, b}, 1, 2},  // one comes back
  };
  Figuren kept = crew();
  for (std::size_t k = 0; k < std::size(schritte); ++k) {
    const Schritt& s = schritte[k];
    const FigurenBereich bereich = mesh_crew_figures(kept, s.liste);
    Figuren frisch = crew();
    mesh_crew_figures(frisch, s.liste);
    ASSERT_EQ(kept.ecken.size(), frisch.ecken.size()) << k;
    EXPECT_EQ(std::memcmp(kept.ecken.data(), frisch.ecken.data(), kept.ecken.size() * sizeof(Ecke)), 0) << k;
    if (s.erster < s.ende) {
      EXPECT_EQ(bereich.erster, s.erster) << k;
      EXPECT_EQ(bereich.ende, s.ende) << k;
    } else {
      EXPECT_GE(bereich.erster, bereich.ende) << k;
    }
  }
}

}  // namespace
}  // namespace quorvalen
