// The shared world: built the same every time, with the counts its parts state, the gravel
// trap where the car slides into it, and track queries that agree with the mesh.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "szenen/strecke/strecken_netz.h"
#include "szenen/strecke/strecken_teile.h"
#include "szenen/wagen/wagen_datei.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

const WorldAssets& world() {
  static const WorldAssets w = [] {
    auto built = build_world_assets();
    if (!built.ok()) ADD_FAILURE() << built.fehler();
    return std::move(built).wert();
  }();
  return w;
}

template <class T>
void fnv(std::uint64_t& h, const std::vector<T>& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(v.data());
  for (std::size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
}

std::uint64_t world_hash(const WorldAssets& w) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  fnv(h, w.car.ecken);
  fnv(h, w.car.indizes);
  const Netz track = build_track_mesh(w.track);
  fnv(h, track.ecken);
  fnv(h, track.indizes);
  fnv(h, w.suspension->samples);
  return h;
}

TEST(WorldAssets, IsBuiltTheSameEveryTime) {
  auto again = build_world_assets();
  ASSERT_TRUE(again.ok()) << again.fehler();
  const std::uint64_t first = world_hash(world());
  EXPECT_EQ(first, world_hash(*again));
  // Pinned: the car file's geometry after its corrections, the track mesh and the chicane drive.
  EXPECT_EQ(first, 0xfe3e123b8294c892ull) << std::hex << first;
  EXPECT_EQ(world().car.texturen[0].pixel, again->car.texturen[0].pixel);
  EXPECT_EQ(world().suspension->time_offset, again->suspension->time_offset);
}

TEST(WorldAssets, CarHasItsRimsAndMaterials) {
  const WagenModell& car = world().car;
  ASSERT_EQ(car.teile.size(), 9u);
  EXPECT_EQ(car.teile[0].ecken, 94'624u);
  const std::uint32_t delivered[4] = {5'443, 5'477, 5'276, 5'281};
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(car.teile[p].ecken, delivered[p - 1] + 2'820u) << p;
  EXPECT_EQ(car.teile[8].ecken, 78u);
  ASSERT_EQ(car.materialien.size(), 28u);  // 23 + three rim materials + near-black + mirror
  EXPECT_EQ(car.materialien[27].rolle, rolle::R_SPIEGEL);
  EXPECT_EQ(car.materialien[26].farbe, (std::array<float, 4>{0.018f, 0.018f, 0.02f, 1}));
  EXPECT_EQ(world().car_file_bytes, embedded_car_file().size());
  EXPECT_EQ(world().car_body_bytes, 24'672'584u);
  std::size_t mirror = 0;
  for (const WagenEcke& e : car.ecken) mirror += e.material == 27;
  EXPECT_GT(mirror, 0u);
}

TEST(WorldAssets, TrackLayoutIsComplete) {
  const TrackLayout& t = world().track;
  ASSERT_EQ(t.kerbs.size(), 8u);
  const std::uint8_t kinds[8] = {0, 1, 0, 0, 0, 0, 2, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t.kerbs[k].kind, kinds[k]) << k;
  EXPECT_EQ(t.finish_x, 0);
  EXPECT_EQ(t.runoff_radius, 85);
  EXPECT_EQ(t.trap_bed_depth, 0.057f);
  EXPECT_NEAR(length(t.runoff_anchor - t.runoff_centre), 85, 1e-3);
  EXPECT_NEAR(length(t.trap_axis), 1, 1e-6);
  // The rectangle holds whole stone steps: (n + 1) x 0.0299 along, n x 0.02589389 + 0.0299 across.
  const float along = (t.trap_half_length - 0.0299f) / 0.0299f;
  const float across = (t.trap_half_width - 0.0299f) / 0.02589389f;
  EXPECT_NEAR(along, std::round(along), 1e-2);
  EXPECT_NEAR(across, std::round(across), 1e-2);
  EXPECT_GT(t.trap_half_length, 5);
  EXPECT_GT(t.trap_half_width, 1);
}

TEST(WorldAssets, TrackQueriesAgreeWithTheMesh) {
  const TrackLayout& t = world().track;
  const Netz netz = build_track_mesh(t);
  // Asphalt vertices in the middle of the road sit on the centre line at quer 0.
  std::size_t centre_vertices = 0;
  for (const Ecke& e : netz.ecken) {
    if (e.material != mat::M_ASPHALT || e.uv.y != 0) continue;
    const TrackPosition at = locate_on_track(t, e.ort, TrackSearch::window, e.uv.x);
    ASSERT_NEAR(at.quer, 0, 0.01f) << e.uv.x;
    ++centre_vertices;
  }
  EXPECT_EQ(centre_vertices, 1407u);
  // The trap's centre lies in the trap: in its zone, beyond the run-off circle, over the floor.
  EXPECT_TRUE(in_gravel_zone(t, t.trap_centre));
  const KerbZone& zone = t.kerbs[6];
  const TrackPosition centre = locate_on_track(t, t.trap_centre);
  EXPECT_TRUE(centre.laengs >= zone.s_from && centre.laengs <= zone.s_to && centre.quer >= zone.q_from &&
              centre.quer <= zone.q_to);
  // The fixed gravel leaves the stones' rectangle out, up to 6 cm.
  const Vec3 u = t.trap_axis, v{u.z, 0, -u.x};
  std::size_t gravel = 0, floor = 0;
  for (const Ecke& e : netz.ecken) {
    if (e.material != mat::M_KIES) continue;
    if (e.ort.y == -0.012f) {
      const Vec3 d = e.ort - t.trap_centre;
      const bool inside = std::fabs(dot(d, u)) < t.trap_half_length - 0.06f - 1e-3f &&
                          std::fabs(dot(d, v)) < t.trap_half_width - 0.06f - 1e-3f;
      EXPECT_FALSE(inside);
      EXPECT_GE(e.uv.x, 0);
      EXPECT_LE(e.uv.x, 1);
      ++gravel;
    } else {
      EXPECT_NEAR(e.ort.y, t.trap_centre.y - 0.057f, 1e-6);
      EXPECT_GT(e.normale.y, 0.99f);  // the floor faces up
      ++floor;
    }
  }
  EXPECT_GT(gravel, 0u);
  EXPECT_EQ(floor, 4u);
}

// Vertices each group adds, from the numbers the groups are built from.
TEST(TrackMesh, GroupsHaveTheirStatedCounts) {
  const TrackLayout& t = world().track;
  auto vertices_of = [&](void (*group)(const TrackLayout&, Netz&)) {
    Netz n;
    group(t, n);
    return n;
  };
  const Netz road = vertices_of(add_road);
  EXPECT_EQ(road.ecken.size(), 1407u * (5 + 2 + 2));
  EXPECT_EQ(road.indizes.size(), 1406u * 6 * (4 + 1 + 1));
  const Netz start = vertices_of(add_start_area);
  EXPECT_EQ(start.ecken.size(), 4u + 30 * 4 + 4 * 24 + 5 * (24 + 2 * 7 * 11));
  Netz buildings;
  add_grandstand(buildings);
  EXPECT_EQ(buildings.ecken.size(), (1u + 12 + 1 + 1 + 13 + 1 + 12 + 1 + 12) * 24);
  Netz lights;
  add_floodlights(lights);
  EXPECT_EQ(lights.ecken.size(), 14u * (2 * 9 + 2 * 24));
  Netz pits;
  add_pit_lane_and_building(pits);
  EXPECT_EQ(pits.ecken.size(), 24u + 4 + 25 * (24 + 3 * 4 + 3 * 24) + 4 * 24);
  const Netz landscape = vertices_of(add_trees_and_hills);
  const std::size_t hills = 36 * 7 * 13;
  const std::size_t per_tree = 2 * 7 + 6 * 8;
  ASSERT_EQ((landscape.ecken.size() - hills) % per_tree, 0u);
  EXPECT_EQ((landscape.ecken.size() - hills) / per_tree, 520u);
  // Every tree keeps 34 m from the centre line and off the gravel.
  for (std::size_t k = 0; k + hills < landscape.ecken.size(); k += per_tree) {
    const Vec3 foot = landscape.ecken[k].ort;
    EXPECT_GE(std::fabs(locate_on_track(t, foot).quer), 34);
    EXPECT_FALSE(in_gravel_zone(t, foot));
  }
  const Netz whole = build_track_mesh(t);
  EXPECT_EQ(whole.indizes.size() % 3, 0u);
  for (const std::uint32_t i : whole.indizes) ASSERT_LT(i, whole.ecken.size());
}

TEST(ChicaneDrive, KeepsItsSpeedLimitsAndShape) {
  const ChicaneDrive drive = build_chicane_drive(world().track);
  ASSERT_EQ(drive.speeds.size(), 6600u);
  EXPECT_LE(drive.speeds[0], 58);
  for (std::size_t m = 0; m < drive.speeds.size(); ++m) {
    const float s = 0.05f * static_cast<float>(m), k = drive.curvatures[m], v = drive.speeds[m];
    ASSERT_LE(v, 75);
    ASSERT_LE(v, std::sqrt(20.601f / std::max(std::fabs(k), 1e-6f)) * 1.0001f);
    if (s < 55.9f || s > 159.6f) {
      ASSERT_NEAR(k, 0, 1e-6f) << s;
    }
    if (m + 1 < drive.speeds.size()) {
      const float next = drive.speeds[m + 1];
      ASSERT_LE(next * next - v * v, 0.7848f * 1.001f) << m;
      ASSERT_LE(v * v - next * next, 19.62f * 0.1f * 1.001f) << m;
    }
  }
  // One way, then the other.
  const auto lowest = std::min_element(drive.curvatures.begin(), drive.curvatures.end());
  const auto highest = std::max_element(drive.curvatures.begin(), drive.curvatures.end());
  EXPECT_LT(*lowest, -0.01f);
  EXPECT_GT(*highest, 0.005f);
  EXPECT_LT(lowest, highest);
}

TEST(ChicaneDrive, HitsTheKerbAtTheFixedSceneTime) {
  // Q: the simulated time of the first 2.5 s of scene time (full speed until 1 s, 0.3 from
  // 1.6 s), a midpoint sum over 1,250 steps.
  auto smooth = [](float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
  };
  float q = 0;
  for (int i = 0; i < 1250; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) * 0.002f;
    q += 0.002f *
         (1 - 0.7f * smooth((t - 1) / 0.6f) + 0.4f * smooth((t - 4.6f) / 0.8f) + 0.3f * smooth((t - 3.6f) / 0.6f));
  }
  EXPECT_NEAR(q, 1.66f, 1e-3f);
  const SuspensionTable& table = *world().suspension;
  EXPECT_GT(table.samples.size(), 5000u);
  EXPECT_GT(table.build_seconds, 0);
  EXPECT_GT(table.peak_travel, 0.01f);
  // After the hit the body rises over the sausage kerb.
  const float hit = table.time_offset + q;
  ASSERT_GT(hit, 1.0f);
  const auto first = static_cast<std::size_t>(hit / 0.001f);
  float highest = 0;
  for (std::size_t i = first; i < first + 300 && i < table.samples.size(); ++i)
    highest = std::max(highest, table.samples[i].groups[3].x);
  EXPECT_GT(highest, 0.05f);
  // Without kerbs the car never climbs one: hit time 0, offset -Q.
  TrackLayout flat = world().track;
  flat.kerbs.clear();
  const SuspensionTable level = simulate_chicane_drive(build_chicane_drive(flat), flat, world().car);
  EXPECT_EQ(level.time_offset, -q);
}

}  // namespace
}  // namespace quorvalen
