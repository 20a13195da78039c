// Crew figures on the processor: the action poses, the closed mesh with the same counts in
// every pose, and the hidden slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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
  const Figur faelle[] = {
      figure(handlung::STEHEN, 0),          figure(handlung::VORBEUGEN, 0.7f), figure(handlung::SITZEN, 0),
      figure(handlung::KNIEN, 1.3f),        figure(handlung::JUBELN, 0.4f),    figure(handlung::HOCHHALTEN, 0.5f, 0.3f),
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

}  // namespace
}  // namespace quorvalen
