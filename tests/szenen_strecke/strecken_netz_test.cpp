// The track mesh's strip builder and polygon clipping.
#include <cmath>

#include <gtest/gtest.h>

#include "szenen/strecke/kiesbett.h"
#include "szenen/strecke/mittellinie.h"
#include "szenen/strecke/strecken_netz.h"

namespace quorvalen {
namespace {

// Builds the centre line once, on first use, and hands every test the same layout.
const TrackLayout& track() {
  static const TrackLayout t = build_track_centre_line();
  return t;
}

TEST(ClipPolygon, KeepsWhatLiesOutsideTheRectangle) {
  const Rechteck r{{0, 0}, {1, 0}, 2, 1};  // x -2..2, z -1..1
  // Corners run (x0,z1), (x1,z1), (x1,z0), (x0,z0), so every case quad has the same winding.
  auto quad = [](float x0, float z0, float x1, float z1) { return Polygon{{x0, z1}, {x1, z1}, {x1, z0}, {x0, z0}}; };
  struct Fall {
    const char* name;
    Polygon quad;
    float margin;
    std::size_t pieces;
  } cases[] = {
      {"outside", quad(5, 5, 6, 6), 0, 1},
      {"inside", quad(-0.5f, -0.5f, 0.5f, 0.5f), 0, 0},
      {"cut by one edge", quad(1.5f, -0.5f, 2.5f, 0.5f), 0, 1},
      {"over a corner", quad(1.5f, 0.5f, 2.5f, 1.5f), 0, 2},
      {"touching the edge from outside", quad(2, -0.5f, 3, 0.5f), 0, 1},
      {"a sliver too thin to keep", quad(1.5f, 0, 2.5f, 1e-6f), 0, 0},
      {"inside only when shrunk", quad(1.97f, -0.5f, 2.5f, 0.5f), -0.06f, 1},
  };
  // Expected piece counts: a corner overlap leaves an L-shaped remainder that comes back as two
  // pieces, and a 1e-6 high sliver comes back as none. With margin -0.06 the rectangle no longer
  // reaches x 1.97, so that quad survives whole.
  for (const Fall& c : cases) {
    const auto pieces = clip_polygon(c.quad, r, c.margin);
    EXPECT_EQ(pieces.size(), c.pieces) << c.name;
  }
  // A polygon wholly outside comes back unchanged as the only piece.
  EXPECT_EQ(clip_polygon(quad(5, 5, 6, 6), r, 0).front(), quad(5, 5, 6, 6));
  const auto cut = clip_polygon(quad(1.5f, -0.5f, 2.5f, 0.5f), r, 0);
  // Only the part beyond the rectangle's edge at x 2 is kept.
  for (const Punkt2 p : cut.front()) EXPECT_GE(p.x, 2.0f);
}

TEST(ClipEdge, IntersectsCrossingEdges) {
  const Polygon square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // Crossing edges gain new vertices at x 1, (1,0) and (1,2). Their order follows the input,
  // starting from its first kept vertex.
  const Polygon left = clip_edge(square, {1, 0}, 1);  // x <= 1
  EXPECT_EQ(left, (Polygon{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
}

TEST(TrackSection, LaysRowsAlongTheCentreLine) {
  Netz netz;
  // Two cells across from quer -1 to 1 give three vertices per row. Each cell becomes two
  // triangles, as the expected index list shows.
  build_track_section(track(), netz, 10, 10.4f, -1, 1, 2, 1.0f, mat::M_ASPHALT, flat_surface, keep_every_cell);
  ASSERT_EQ(netz.ecken.size(), 6u);  // shorter than a step: still two rows
  EXPECT_EQ(netz.indizes, (std::vector<std::uint32_t>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
  // uv carries (along, quer), so the last vertex of the second row reads (10.4, 1).
  EXPECT_EQ(netz.ecken[5].uv, (Vec2{10.4f, 1}));
  EXPECT_EQ(netz.ecken[0].normale, (Vec3{0, 1, 0}));

  Netz road;
  build_track_section(track(), road, 0, track().lap_length, -6, 6, 4, 1.0f, mat::M_ASPHALT, flat_surface,
                      keep_every_cell);
  // Four cells across give five vertices per row.
  const std::size_t rows = road.ecken.size() / 5;
  EXPECT_EQ(rows, 1407u);
  // The first and last rows lie on the same place, as separate vertices.
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(length(road.ecken[j].ort - road.ecken[(rows - 1) * 5 + j].ort), 0, 1e-3f);
  }
  Netz filtered;
  // A filter that answers true for every point leaves no triangles, so true drops a cell.
  build_track_section(track(), filtered, 0, 4, -1, 1, 2, 1.0f, mat::M_ASPHALT, flat_surface, [](Vec3) { return true; });
  EXPECT_TRUE(filtered.indizes.empty());
}

TEST(TrackSection, KerbsFollowTheirProfileOnTheNegativeSide) {
  const KerbZone kerb = track().kerbs[0];  // q -7.2 .. -6.0
  TrackLayout layout = track();
  layout.kerbs = {kerb};
  Netz netz;
  add_kerbs(layout, netz);
  // Heights at the asphalt edge, 0.504 m in and the outer edge, in the middle of the kerb
  // and away from the ripple's crest.
  const float s_mid = std::floor(0.5f * (kerb.s_from + kerb.s_to)) + 0.2f;
  // Expected surface height for each quer across the kerb.
  for (const auto& [quer, height] : {std::pair{-6.0f, 0.001f}, std::pair{-6.504f, 0.051f}, std::pair{-7.2f, 0.0116f}}) {
    float best = 1e9f, found = 0;
    for (const Ecke& e : netz.ecken) {
      // Picks the vertex nearest in uv space, summing the along and across distances.
      const float d = std::fabs(e.uv.x - s_mid) + std::fabs(e.uv.y - quer);
      if (d < best) {
        best = d;
        found = e.ort.y;
      }
    }
    EXPECT_NEAR(found, height, 0.002f) << quer;
  }
}

}  // namespace
}  // namespace quorvalen
