// The pit-stop car's drive table, its wheel facts and tyre smoke, and the equipment meshes,
// worked out with the real car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "szenen/boxenstopp/boxenstopp_fahrt.h"
#include "szenen/boxenstopp/boxenstopp_geraet.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

const Fahrt& drive() {
  static const Fahrt f = build_pit_drive(SceneOnSoftwareGpu::world().car);
  return f;
}

float row_time(std::size_t i) { return static_cast<float>(i) * 0.001f - 0.5f; }

TEST(PitDrive, TheTableRunsFromCruisingOverTheStopToTheDriveAway) {
  const auto& z = drive().zeilen;
  ASSERT_EQ(z.size(), FAHRT_ZEILEN);
  EXPECT_NEAR(z.front().weg, -48.03049f, 1e-4f);
  EXPECT_EQ(z.front().tempo, 22);
  // Each braking phase joins the next without a jump.
  for (const float t : {1.7f, 1.82f, T_VORNE, T_HINTEN, T_HALT}) {
    const Fahrtzeile a = sample_keyframes(z, t - 0.001f), b = sample_keyframes(z, t + 0.001f);
    EXPECT_NEAR(a.weg, b.weg, 0.05f) << t;
    EXPECT_NEAR(a.tempo, b.tempo, 0.1f) << t;
  }
  for (std::size_t i = 0; i < z.size(); ++i) {
    const float t = row_time(i);
    if (t > T_HALT && t < T_ABFAHRT) {
      ASSERT_EQ(z[i].weg, BOX_WEG) << t;
      ASSERT_EQ(z[i].tempo, 0) << t;
    }
    ASSERT_TRUE(std::isfinite(z[i].nicken) && std::abs(z[i].nicken) < 0.05f) << t;
  }
  // Pulling away: the rear wheels spin beyond rolling, then grip; the car gains speed.
  EXPECT_GT(sample_keyframes(z, 10.75f).schlupf, 5);
  EXPECT_LT(sample_keyframes(z, 14).schlupf, 0.5f);
  EXPECT_GT(sample_keyframes(z, 13).tempo, 10);
  EXPECT_GT(z.back().weg, 40);
}

TEST(PitDrive, LockedWheelsStopTurningAndRestartFromTheSameAngle) {
  const auto& z = drive().zeilen;
  struct Fall {
    std::size_t rad;
    float gesperrt;  // from here to the drive-away the angle stays
  };
  for (const Fall f :
       {Fall{0, T_VORNE + 0.001f}, Fall{1, T_VORNE + 0.001f}, Fall{2, T_HINTEN + 0.001f}, Fall{3, T_HINTEN + 0.001f}}) {
    const float stand = sample_keyframes(z, f.gesperrt).raeder[f.rad];
    EXPECT_EQ(sample_keyframes(z, 8).raeder[f.rad], stand) << f.rad;
    EXPECT_NEAR(sample_keyframes(z, T_ABFAHRT).raeder[f.rad], stand, 1e-4f) << f.rad;
    EXPECT_GT(sample_keyframes(z, 12).raeder[f.rad], stand + 1) << f.rad;
    EXPECT_LT(sample_keyframes(z, f.gesperrt - 0.05f).raeder[f.rad], stand) << f.rad;
    const float winkel = drive().platten[f.rad].winkel;
    EXPECT_GE(winkel, 0);
    EXPECT_LT(winkel, 6.2831853f);
  }
  EXPECT_EQ(drive().platten[0].tiefe, 0.009f);
  EXPECT_EQ(drive().platten[3].tiefe, 0.008f);
}

TEST(PitDrive, SamplingInterpolatesAndHoldsTheEnds) {
  const auto& z = drive().zeilen;
  struct Fall {
    float t;
    float weg;
  };
  for (const Fall f : {Fall{-1, z.front().weg}, Fall{-0.5f, z.front().weg}, Fall{1000, z.back().weg},
                       Fall{0.0005f, (z[500].weg + z[501].weg) / 2}}) {
    EXPECT_NEAR(sample_keyframes(z, f.t).weg, f.weg, 1e-4f) << f.t;
  }
  EXPECT_EQ(sample_keyframes(z, 1000).raeder, z.back().raeder);
}

TEST(PitDrive, WheelFactsComeFromTheCarsWheels) {
  const Fahrt& f = drive();
  for (std::size_t k = 0; k < RAEDER; ++k) {
    EXPECT_GT(f.radien[k], 0.3f) << k;
    EXPECT_LT(f.radien[k], 0.4f) << k;
    EXPECT_NEAR(f.innen[k] + f.aussen[k], f.breiten[k], 1e-6f) << k;
  }
  EXPECT_LT(f.radien[0], f.radien[2]);  // the rear wheels are the larger
  EXPECT_GT(f.radmitten[0].x, 0);
  EXPECT_LT(f.radmitten[1].x, 0);
  EXPECT_GT(f.radmitten[0].z, f.radmitten[2].z);
}

TEST(PitDrive, LockedAndSpinningWheelsSmoke) {
  const std::vector<Woelkchen> alle = build_pit_puffs(drive(), 100000);
  std::size_t bremsen = 0, durchdrehen = 0;
  for (const Woelkchen& w : alle) {
    const float geburt = w.geburt[3];
    if (geburt < T_HALT) {
      ++bremsen;
      EXPECT_GE(geburt, T_VORNE);
    } else {
      ++durchdrehen;
      EXPECT_GE(geburt, T_ABFAHRT);
      EXPECT_LT(geburt, 13.6f);
    }
    EXPECT_GT(w.v0[3], 1.4f);  // lifetime
    EXPECT_GE(w.art[3], 0);
    EXPECT_LT(w.art[3], 1);
    EXPECT_NEAR(w.geburt[2], BOX_Z, 1.2f);
  }
  // About 270 puffs of the sliding wheels and 210 of the spinning ones.
  EXPECT_GT(bremsen, 200u);
  EXPECT_LT(bremsen, 340u);
  EXPECT_GT(durchdrehen, 150u);
  EXPECT_LT(durchdrehen, 270u);
  // The first puff of each wheel comes as it locks.
  EXPECT_EQ(alle.front().geburt[3], T_VORNE);
  const std::vector<Woelkchen> gekappt = build_pit_puffs(drive(), 100);
  ASSERT_EQ(gekappt.size(), 100u);
  EXPECT_EQ(std::memcmp(gekappt.data(), alle.data(), 100 * sizeof(Woelkchen)), 0);
}

TEST(PitEquipment, TheHoseAlwaysFitsItsBuffersAndRunsFromTheBoomToItsEnd) {
  Netz n;  // refilled for each end, as the frame does
  for (const Vec3 ende : {resting_hose_end(), Vec3{23.7f, 1.0f, 17.4f}, Vec3{0, 0, 0}, Vec3{23, 4.55f, 19.5f}}) {
    build_hose_mesh(n, ende);
    ASSERT_EQ(n.ecken.size(), 432u);
    ASSERT_EQ(n.indizes.size(), 1152u);
    // The last ring lies round the end point, the first round the boom's end.
    Vec3 anfang{}, schluss{};
    // Eight distinct vertices a ring; the ninth repeats the first.
    for (std::size_t i = 0; i < 16; i += 2) anfang = anfang + 0.125f * n.ecken[i].ort;
    for (std::size_t i = 432 - 17; i < 431; i += 2) schluss = schluss + 0.125f * n.ecken[i].ort;
    EXPECT_LT(distance(anfang, {23, 4.55f, 19.5f}), 1e-4f);
    EXPECT_LT(distance(schluss, ende), 1e-4f);
    // uv.y grows along the hose.
    for (std::size_t i = 18; i < 432; i += 18) EXPECT_GE(n.ecken[i].uv.y, n.ecken[i - 17].uv.y - 1e-5f);
  }
  EXPECT_NEAR(resting_hose_end().y, 0.98f + 0.26f * 0.34893736f, 1e-5f);
}

TEST(PitEquipment, PlacementFromADirection) {
  struct Fall {
    Vec3 vorn, oben;
    Vec3 z, y;  // the placement's z and y axes
  };
  for (const Fall f :
       {Fall{{0, 0, 2}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}}, Fall{{-1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}},
        Fall{{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}},     // no direction: up
        Fall{{0, 3, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}}}) {  // along up: x stands in
    const Mat4 m = placement_from_direction({1, 2, 3}, f.vorn, f.oben);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(m[8 + i], (&f.z.x)[i], 1e-6f);
      EXPECT_NEAR(m[4 + i], (&f.y.x)[i], 1e-6f);
    }
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[14], 3);
  }
}

TEST(PitEquipment, EveryPieceHasItsMaterials) {
  struct Fall {
    Netz netz;
    std::vector<std::uint32_t> materialien;
  };
  const std::vector<Fall> faelle{
      {build_pit_equipment(), {mat::M_STAHL, mat::M_ORANGE, mat::M_SCHWARZ, mat::M_BLAU}},
      {build_wheel_gun(), {mat::M_SCHWARZ, mat::M_ORANGE, mat::M_STAHL}},
      {build_lollipop_pole(), {mat::M_STAHL}},
      {build_lollipop_sign(), {mat::M_ORANGE, mat::M_BLAU}},
      {build_fuel_nozzle(), {mat::M_STAHL, mat::M_ORANGE, mat::M_SCHWARZ}},
  };
  for (const Fall& f : faelle) {
    std::set<std::uint32_t> da;
    for (const Ecke& e : f.netz.ecken) da.insert(e.material);
    EXPECT_EQ(da, std::set<std::uint32_t>(f.materialien.begin(), f.materialien.end()));
    for (const std::uint32_t i : f.netz.indizes) ASSERT_LT(i, f.netz.ecken.size());
  }
}

}  // namespace
}  // namespace quorvalen
