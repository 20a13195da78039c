/*
 * Tests the builders that append vertices (ecken) and triangle indices (indizes) to a Netz. A
 * shared check places one quad first, runs each builder and checks vertex and index counts. It
 * also checks that the new indices never point back into the earlier four vertices, and that every
 * triangle with area winds towards the normals of its vertices. Further tests fix exact positions,
 * normals, uv coordinates, materials and index order for quads, facing quads, boxes, ellipsoids
 * and cylinders, including degenerate input.
 */
#include "netz/netz.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvalen {
namespace {

using Indices = std::vector<std::uint32_t>;

// Compares each component within 1e-5 and labels any failure with what.
void expect_near(Vec3 got, Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Returns the last n indices; n must not exceed the index count.
Indices tail(const Netz& netz, std::size_t n) {
  return Indices(netz.indizes.end() - static_cast<std::ptrdiff_t>(n), netz.indizes.end());
}

// Every builder winds its triangles towards the normals of their vertices and appends
// indices that count from the vertex count before the call; a mesh that already holds a
// triangle shows an index that forgets the offset.
TEST(NetzBuilders, WindTowardsTheirNormalsAndCountFromTheMeshEnd) {
  struct Case {
    const char* name;
    std::function<void(Netz&)> build;
    std::size_t ecken, indizes;
  };
  // Ellipsoid with 6 rings and 8 segments: (6+1)·(8+1) = 63 vertices counting the seam column, and
  // 6·8·2 triangles make 288 indices. A 7-segment cylinder has 2·(7+1) side vertices, 1+7 per cap,
  // 7·2 side triangles and 7 triangles per cap.
  const Case cases[] = {
      // clang-format off
      {"quad", [](Netz& n) { add_quad(n, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, 3, {}); }, 4, 6},
      {"facing quad", [](Netz& n) { add_facing_quad(n, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 27, {0, 0, -1}, true); }, 4, 6},
      {"box", [](Netz& n) { add_box(n, {1, 2, 3}, {0.7f, 0.7f, 0}, {-0.7f, 0.7f, 0}, {0, 0, 0.5f}, 6); }, 24, 36},
      {"axis box", [](Netz& n) { add_axis_box(n, {-1, 0, -2}, {1, 3, 2}, 9); }, 24, 36},
      {"ellipsoid", [](Netz& n) { add_ellipsoid(n, {0, 1, 0}, {1, 2, 0.5f}, 6, 8, 14); }, 63, 288},
      {"cylinder with caps", [](Netz& n) { add_cylinder(n, {0, 0, 0}, {1, 2, 3}, 0.4f, 7, 21, true); }, 16 + 8 + 8, 42 + 21 + 21},
      {"upright cylinder", [](Netz& n) { add_cylinder(n, {0, 0, 0}, {0, -2, 0}, 1, 5, 13, true); }, 12 + 6 + 6, 30 + 15 + 15},
      // clang-format on
  };
  for (const Case& c : cases) {
    Netz netz;
    // This first quad holds vertices 0 to 3 and indices 0 to 5, so the builder's triangles start
    // at index 6 and must point to vertex 4 or later.
    add_quad(netz, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, 0, {});
    c.build(netz);
    ASSERT_EQ(netz.ecken.size(), 4 + c.ecken) << c.name;
    ASSERT_EQ(netz.indizes.size(), 6 + c.indizes) << c.name;
    for (std::size_t i = 6; i < netz.indizes.size(); i += 3) {
      const Ecke& a = netz.ecken.at(netz.indizes[i]);
      const Ecke& b = netz.ecken.at(netz.indizes[i + 1]);
      const Ecke& d = netz.ecken.at(netz.indizes[i + 2]);
      EXPECT_GE(netz.indizes[i], 4u) << c.name;
      const Vec3 face = cross(b.ort - a.ort, d.ort - a.ort);
      // Pole triangles of the ellipsoid have no area; nothing to check there.
      if (length(face) < 1e-6f) continue;
      // The cross product of the edges must point the same way as the sum of the three vertex
      // normals, which means a positive dot product.
      EXPECT_GT(dot(face, a.normale + b.normale + d.normale), 0) << c.name << " triangle " << i / 3;
    }
  }
}

TEST(AddQuad, DegenerateAndClockwiseQuads) {
  struct Case {
    Vec3 p[4];
    Vec3 normal;
  };
  // An all-equal quad has no direction of its own and gets +y; a quad wound clockwise seen from
  // above gets -y.
  const Case cases[] = {
      {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {0, 1, 0}},
      // clockwise seen from above
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    Netz netz;
    // The leading quad makes the checked quad's vertices start at 4.
    add_quad(netz, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, 0, {});
    const std::array<Vec2, 4> uv{Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 2}, Vec2{0, 2}};
    add_quad(netz, c.p[0], c.p[1], c.p[2], c.p[3], mat::M_LINIE, uv);
    // The triangle order is the same for either winding; only the normal changes.
    EXPECT_EQ(tail(netz, 6), (Indices{4, 5, 6, 4, 6, 7}));
    for (int i = 0; i < 4; ++i) {
      const Ecke& e = netz.ecken[4 + i];
      EXPECT_EQ(e.ort, c.p[i]);
      EXPECT_EQ(e.normale, c.normal);
      EXPECT_EQ(e.material, mat::M_LINIE);
      EXPECT_EQ(e.uv, uv[i]);
    }
  }
}

TEST(AddFacingQuad, OrdersTrianglesByTheFacingNormalAndKeepsItUnchanged) {
  const std::array<Vec3, 4> ecken{{{0, 0, 1}, {1, 0, 1}, {1, 2, 1}, {0, 2, 1}}};  // faces +z
  struct Case {
    Vec3 normal;
    bool wall_uv;
    Indices indices;
  };
  // The given normal is stored as is, so {0,0,5} is not normalised. The triangle order flips
  // unless the normal lies on the side the corners wind towards, and a perpendicular normal also
  // takes the flipped order.
  const Case cases[] = {
      {{0, 0, 5}, false, {0, 1, 2, 0, 2, 3}},
      {{0, 0, -1}, true, {0, 2, 1, 0, 3, 2}},
      {{1, 0, 0}, true, {0, 2, 1, 0, 3, 2}},  // perpendicular: s = 0
  };
  for (const Case& c : cases) {
    Netz netz;
    add_facing_quad(netz, ecken, mat::M_JETLACK, c.normal, c.wall_uv);
    EXPECT_EQ(netz.indizes, c.indices);
    for (int i = 0; i < 4; ++i) {
      const Ecke& e = netz.ecken[i];
      EXPECT_EQ(e.normale, c.normal);
      // u is always the corner's z, and v is y for wall quads or x otherwise.
      EXPECT_EQ(e.uv, (Vec2{ecken[i].z, c.wall_uv ? ecken[i].y : ecken[i].x}));
    }
  }
}

TEST(AddBox, FacesSitOnTheHalfAxesWithUvInMetres) {
  Netz netz;
  // With half axes 1, 2 and 3, the ±b faces lie 2 from the centre, ±c 3, ±a 1. Each face's far uv
  // corner is its full edge lengths, twice the half axes, for example 2 by 6 on the ±b faces.
  add_box(netz, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, mat::M_BETON);
  // Face order +b, -b, +c, -c, +a, -a: normal and far uv corner of each.
  const Vec3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  const Vec2 extents[6] = {{2, 6}, {2, 6}, {2, 4}, {2, 4}, {6, 4}, {6, 4}};
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < 4; ++i) {
      const Ecke& e = netz.ecken[4 * f + i];
      expect_near(e.normale, normals[f], "face " + std::to_string(f));
      EXPECT_NEAR(dot(e.ort, normals[f]), f < 2 ? 2 : f < 4 ? 3 : 1, 1e-6f) << f;
    }
    EXPECT_EQ(netz.ecken[4 * f + 2].uv, extents[f]) << f;
  }
}

TEST(AddAxisBox, TopFaceComesFirst) {
  Netz netz;
  // From (0,0,0) to (1,2,3): the first four vertices are the top face at y = 2, with uv spanning 1
  // in x and 3 in z.
  add_axis_box(netz, {0, 0, 0}, {1, 2, 3}, mat::M_GARAGE);
  ASSERT_EQ(netz.ecken.size(), 24u);
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 3}, {0, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(netz.ecken[i].normale, (Vec3{0, 1, 0}));
    EXPECT_EQ(netz.ecken[i].ort.y, 2);
    EXPECT_EQ(netz.ecken[i].uv, uv[i]);
  }
}

TEST(AddEllipsoid, RingZeroIsTheTopPoleAndTheSeamRepeats) {
  Netz netz;
  // Two rings and four segments give 3·5 = 15 vertices and 2·4·6 = 48 indices. The poles lie at
  // 2+4 = 6 and 2-4 = -2 in y, and the middle ring is vertices 5 to 9, where 9 repeats 5 with u =
  // 1.
  add_ellipsoid(netz, {1, 2, 3}, {0.5f, 4, 2}, 2, 4, mat::M_KRONE);
  ASSERT_EQ(netz.ecken.size(), 15u);
  EXPECT_EQ(netz.indizes.size(), 48u);
  expect_near(netz.ecken[0].ort, {1, 6, 3}, "top pole");
  expect_near(netz.ecken[0].normale, {0, 1, 0}, "top normal");
  EXPECT_EQ(netz.ecken[0].uv, (Vec2{0, 0}));
  expect_near(netz.ecken[14].ort, {1, -2, 3}, "bottom pole");
  // Equator, azimuth 0 and its seam copy, and azimuth 90 degrees.
  expect_near(netz.ecken[5].ort, {1.5f, 2, 3}, "equator at +x");
  expect_near(netz.ecken[9].ort, netz.ecken[5].ort, "seam");
  EXPECT_EQ(netz.ecken[9].uv, (Vec2{1, 0.5f}));
  // Azimuth 90 degrees moves along +z by the z radius, 3+2 = 5.
  expect_near(netz.ecken[6].ort, {1, 2, 5}, "equator at +z");
  expect_near(netz.ecken[6].normale, {0, 0, 1}, "normal at +z");
  EXPECT_EQ(tail(netz, 48).front(), 0u);
  EXPECT_EQ((Indices(netz.indizes.begin(), netz.indizes.begin() + 6)), (Indices{0, 1, 5, 1, 6, 5}));
}

TEST(AddCylinder, UprightCylinderWithCaps) {
  Netz netz;
  // Four segments give 2·5 = 10 side vertices alternating bottom and top, with v equal to 0 or the
  // length 2. The bottom cap is 10 to 14 and the top cap 15 to 19, centres first, and 4·2·3 +
  // 2·4·3 = 48 indices. The seam's u is the full circumference 2π·1.
  add_cylinder(netz, {0, 0, 0}, {0, 2, 0}, 1, 4, mat::M_STAHL, true);
  ASSERT_EQ(netz.ecken.size(), 20u);
  ASSERT_EQ(netz.indizes.size(), 48u);
  // u1 = (0, 0, -1), u2 = (-1, 0, 0) for an axis along +y.
  expect_near(netz.ecken[0].ort, {0, 0, -1}, "first bottom side vertex");
  expect_near(netz.ecken[2].ort, {-1, 0, 0}, "second bottom side vertex");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(netz.ecken[i].uv.y, i % 2 ? 2 : 0) << i;
  EXPECT_NEAR(netz.ecken[9].uv.x, 2 * 3.14159265f, 1e-5f);
  EXPECT_EQ((Indices(netz.indizes.begin(), netz.indizes.begin() + 6)), (Indices{0, 2, 1, 1, 2, 3}));
  // Bottom cap faces down and winds the other way; top cap faces up.
  EXPECT_EQ(netz.ecken[10].normale, (Vec3{0, -1, 0}));
  EXPECT_EQ(netz.ecken[15].normale, (Vec3{0, 1, 0}));
  EXPECT_EQ((Indices(netz.indizes.begin() + 24, netz.indizes.begin() + 27)), (Indices{10, 12, 11}));
  EXPECT_EQ((Indices(netz.indizes.begin() + 33, netz.indizes.begin() + 36)), (Indices{10, 11, 14}));
  EXPECT_EQ((Indices(netz.indizes.begin() + 36, netz.indizes.begin() + 39)), (Indices{15, 16, 17}));
  EXPECT_EQ(tail(netz, 3), (Indices{15, 19, 16}));
}

TEST(AddCylinder, CoincidentEndsFallBackToAnUprightAxis) {
  Netz netz;
  // Equal ends give a zero-length upright cylinder: every vertex stays at y = 1 with v = 0 and
  // horizontal normals. Three segments without caps give 2·(3+1) = 8 vertices.
  add_cylinder(netz, {1, 1, 1}, {1, 1, 1}, 0.5f, 3, mat::M_STAHL, false);
  ASSERT_EQ(netz.ecken.size(), 8u);
  for (const Ecke& e : netz.ecken) {
    EXPECT_EQ(e.ort.y, 1);
    EXPECT_EQ(e.uv.y, 0);
    EXPECT_NEAR(e.normale.y, 0, 1e-6f);
  }
}

}  // namespace
}  // namespace quorvalen
