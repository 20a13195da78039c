// The jet's mesh: its extent and materials, closed lofts with outward normals, plates that face
// out on every side, and the light and nozzle coordinates the track shader reads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "szenen/jet/jet_netz.h"

namespace quorvalen {
namespace {

using namespace mat;

// Triangles wind so that their face normal points along the vertex normals.
void expect_winding_follows_normals(const Netz& netz) {
  for (std::size_t i = 0; i < netz.indizes.size(); i += 3) {
    const Ecke& a = netz.ecken[netz.indizes[i]];
    const Ecke& b = netz.ecken[netz.indizes[i + 1]];
    const Ecke& c = netz.ecken[netz.indizes[i + 2]];
    const Vec3 flaeche = cross(b.ort - a.ort, c.ort - a.ort);
    if (length(flaeche) < 1e-9f) continue;
    EXPECT_GT(dot(flaeche, a.normale + b.normale + c.normale), 0.0f) << "triangle " << i / 3;
  }
}

std::vector<Vec3> ring(float z, float r, int n = 8) {
  std::vector<Vec3> punkte;
  for (int j = 0; j < n; ++j) {
    const float w = 6.2831853f * static_cast<float>(j) / static_cast<float>(n);
    punkte.push_back({r * std::cos(w), r * std::sin(w), z});
  }
  return punkte;
}

TEST(JetMesh, LoftNormalsPointOutOfTheTube) {
  Netz netz;
  netz.ecken.resize(5);  // indices count from what is there
  loft_rings(netz, {ring(1, 0.01f), ring(0.5f, 1), ring(0, 1)}, M_JETLACK);
  ASSERT_EQ(netz.ecken.size(), 5u + 24u);
  ASSERT_EQ(netz.indizes.size(), 2u * 8u * 6u);
  for (std::uint32_t i : netz.indizes) EXPECT_GE(i, 5u);
  for (std::size_t i = 5; i < netz.ecken.size(); ++i) {
    const Ecke& e = netz.ecken[i];
    EXPECT_GT(dot(e.normale, {e.ort.x, e.ort.y, 0}), 0.0f) << i;
    EXPECT_EQ(e.uv.y, e.ort.z);
  }
  // The nose ring takes its normals from the step to its neighbour (forward-leaning), the last
  // ring the radial fallback.
  EXPECT_GT(netz.ecken[5].normale.z, 0.5f);
  EXPECT_EQ(netz.ecken[5 + 16].normale, (Vec3{1, 0, 0}));
  // uv.x is the arc length around the ring.
  EXPECT_NEAR(netz.ecken[5 + 8 + 2].uv.x, 2 * 2 * std::sin(3.14159265f / 8), 1e-5f);
  Netz ohne_vorrat;
  loft_rings(ohne_vorrat, {ring(1, 0.01f), ring(0.5f, 1), ring(0, 1)}, M_JETLACK);
  expect_winding_follows_normals(ohne_vorrat);
}

TEST(JetMesh, PlatesFaceOutEvenWhenSheared) {
  // The ventral fin: the normal is not perpendicular to the corner plane.
  const std::array<Vec3, 4> ecken{
      Vec3{0.7f, -0.42f, -4.6f}, {0.98f, -0.98f, -5.7f}, {0.98f, -0.98f, -6.3f}, {0.72f, -0.48f, -6.25f}};
  const Vec3 n{0.97014254f, -0.24253564f, 0};
  Netz netz;
  add_plate(netz, ecken, {0.05f, 0.03f, 0.03f, 0.05f}, n, M_JETLOGO_OBEN, M_JETLOGO_UNTEN, true);
  ASSERT_EQ(netz.ecken.size(), 24u);
  EXPECT_EQ(netz.ecken[0].material, M_JETLOGO_OBEN);
  EXPECT_EQ(netz.ecken[0].normale, n);
  EXPECT_EQ(netz.ecken[4].material, M_JETLOGO_UNTEN);
  EXPECT_EQ(netz.ecken[4].normale, -n);
  EXPECT_LT(distance(netz.ecken[0].ort, ecken[0] + 0.025f * n), 1e-6f);
  Vec3 mitte{};
  for (const Vec3& e : ecken) mitte = mitte + 0.25f * e;
  for (std::size_t s = 8; s < 24; s += 4) {
    EXPECT_EQ(netz.ecken[s].material, M_JETLACK);
    EXPECT_NEAR(dot(netz.ecken[s].normale, n), 0.0f, 1e-6f);
    const Vec3 seitenmitte =
        0.25f * (netz.ecken[s].ort + netz.ecken[s + 1].ort + netz.ecken[s + 2].ort + netz.ecken[s + 3].ort);
    EXPECT_GT(dot(netz.ecken[s].normale, seitenmitte - mitte), 0.0f) << s;
    EXPECT_EQ(netz.ecken[s].uv, (Vec2{netz.ecken[s].ort.z, netz.ecken[s].ort.y}));
  }
  expect_winding_follows_normals(netz);
}

TEST(JetMesh, ShapeMaterialsAndMarkers) {
  const Netz jet = build_jet_mesh();
  ASSERT_FALSE(jet.indizes.empty());
  ASSERT_EQ(jet.indizes.size() % 3, 0u);
  for (std::uint32_t i : jet.indizes) ASSERT_LT(i, jet.ecken.size());
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  const std::set<std::uint32_t> erlaubt{M_JETLACK, M_JETGLAS,      M_DUESE,         M_SCHWARZ,
                                        M_STAHL,   M_JETLOGO_OBEN, M_JETLOGO_UNTEN, M_JETLICHT};
  std::set<std::uint32_t> benutzt;
  for (const Ecke& e : jet.ecken) {
    lo = {std::min(lo.x, e.ort.x), std::min(lo.y, e.ort.y), std::min(lo.z, e.ort.z)};
    hi = {std::max(hi.x, e.ort.x), std::max(hi.y, e.ort.y), std::max(hi.z, e.ort.z)};
    benutzt.insert(e.material);
    EXPECT_NEAR(length(e.normale), 1.0f, 1e-4f);
    if (e.material == M_JETLICHT) {
      // Red on the left wing (+x), green on the right, white strobes on the fins.
      const float erwartet = e.ort.y > 2 ? 2.0f : (e.ort.x > 0 ? 0.0f : 1.0f);
      EXPECT_EQ(e.uv, (Vec2{erwartet, 0}));
    }
  }
  EXPECT_EQ(benutzt, erlaubt);
  EXPECT_FLOAT_EQ(hi.z, 9.35f);     // the nose probe's tip
  EXPECT_FLOAT_EQ(lo.z, -8.75f);    // the end of the nozzles
  EXPECT_NEAR(hi.x, 5.86f, 0.01f);  // wingtip light
  EXPECT_NEAR(-lo.x, hi.x, 1e-6f);
  EXPECT_NEAR(hi.y, 3.03f, 0.01f);  // fin-tip light

  // The nozzles glow from their front ring (0) to their end (1); every nozzle vertex lies
  // around one of the two nozzle axes.
  int nozzle_ends = 0;
  for (const Ecke& e : jet.ecken) {
    if (e.material != M_DUESE || e.ort.z > -7.6f) continue;
    EXPECT_NEAR(std::abs(e.ort.x), 0.62f, 0.51f);
    if (e.ort.z == -8.75f) {
      EXPECT_NEAR(e.uv.y, 1.0f, 1e-6f);
      ++nozzle_ends;
    }
  }
  EXPECT_EQ(nozzle_ends, 2 * 24);

  // The fuselage's first loft (15 rings of 32) has outward normals away from the tail cap.
  for (std::size_t r = 0; r < 14; ++r) {
    Vec3 mitte{};
    for (std::size_t k = 0; k < 32; ++k) mitte = mitte + (1.0f / 32) * jet.ecken[32 * r + k].ort;
    for (std::size_t k = 0; k < 32; ++k) {
      const Ecke& e = jet.ecken[32 * r + k];
      EXPECT_GT(dot(e.normale, e.ort - mitte), 0.0f) << "ring " << r << " point " << k;
    }
  }
}

}  // namespace
}  // namespace quorvalen
