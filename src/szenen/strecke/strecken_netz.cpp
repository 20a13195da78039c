/*
 * Assembles the whole circuit mesh into one Netz. build_track_section lays a grid on the centre
 * line, with rows along laengs and columns across quer, heights from a callback and an optional
 * filter that drops cells. The road, the edge lines and both kinds of kerb use it. Because every
 * builder appends and offsets its indices by the current vertex count, the order in
 * build_track_mesh only decides the vertex order. in_gravel_zone lets other builders keep out of
 * the trap zone.
 */
#include "szenen/strecke/strecken_netz.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "szenen/strecke/strecken_teile.h"

namespace quorvalen {

float flat_surface(float, float) { return 0; }
// Edge lines sit 4 mm above the asphalt.
float line_lift(float, float) { return 0.004f; }
// A filter returning true drops a cell, so this filter keeps all of them.
bool keep_every_cell(Vec3) { return false; }

void build_track_section(const TrackLayout& track, Netz& netz, float s0, float s1, float q0, float q1, int n,
                         float step, std::uint32_t material, const StripHeight& height, const CellFilter& filter) {
  // Rows follow s in steps of at most `step`. For a 2000 m lap with step 1, the road gets 2000
  // rows, and n = 4 gives 5 columns, so 10005 vertices.
  const int m = std::max(1, static_cast<int>(std::ceil((s1 - s0) / step)));
  const int columns = n + 1;
  std::vector<Vec3> p(static_cast<std::size_t>(m + 1) * columns);
  std::vector<float> row_s(m + 1);
  auto at = [&](int i, int j) -> Vec3& { return p[static_cast<std::size_t>(i) * columns + j]; };
  for (int i = 0; i <= m; ++i) {
    row_s[i] = s0 + static_cast<float>(i) * (s1 - s0) / static_cast<float>(m);
    const TrackSample sample = interpolate_track_point(track, row_s[i]);
    for (int j = 0; j <= n; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(n);
      const float h = height(t, row_s[i]);
      const float q = q0 + t * (q1 - q0);
      at(i, j) = sample.pos + q * sample.side + Vec3{0, h, 0};
    }
  }
  const auto base = static_cast<std::uint32_t>(netz.ecken.size());
  for (int i = 0; i <= m; ++i) {
    for (int j = 0; j <= n; ++j) {
      // Neighbour differences, one-sided at the grid borders, give the normal, which is then
      // turned to face up.
      const Vec3 across = at(i, std::min(j + 1, n)) - at(i, std::max(j - 1, 0));
      const Vec3 along = at(std::min(i + 1, m), j) - at(std::max(i - 1, 0), j);
      Vec3 normal = normalize_or(cross(across, along), {0, 1, 0});
      if (normal.y < 0) normal = -normal;
      const float q = q0 + static_cast<float>(j) / static_cast<float>(n) * (q1 - q0);
      // uv is (laengs, quer), so materials can pattern along and across the track.
      netz.ecken.push_back({at(i, j), normal, material, {row_s[i], q}});
    }
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      // Dropped cells still leave their vertices in the mesh, but no triangles refer to them.
      if (filter(0.5f * (at(i, j) + at(i + 1, j + 1)))) continue;
      const std::uint32_t a = base + static_cast<std::uint32_t>(i * columns + j);
      const std::uint32_t b = a + static_cast<std::uint32_t>(columns);
      netz.indizes.insert(netz.indizes.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

void add_road(const TrackLayout& track, Netz& netz) {
  const float lap = track.lap_length;
  build_track_section(track, netz, 0, lap, -6.0f, 6.0f, 4, 1.0f, mat::M_ASPHALT, flat_surface, keep_every_cell);
  build_track_section(track, netz, 0, lap, 5.7f, 5.82f, 1, 1.0f, mat::M_LINIE, line_lift, keep_every_cell);
  build_track_section(track, netz, 0, lap, -5.82f, -5.7f, 1, 1.0f, mat::M_LINIE, line_lift, keep_every_cell);
}

void add_kerbs(const TrackLayout& track, Netz& netz) {
  for (const KerbZone& zone : track.kerbs) {
    if (zone.kind == kerb_art::FLACH) {
      // The profile's d = 0 edge must be the one nearer the centre. On the positive side that is
      // q_from (t = 0), and on the negative side q_to (t = 1), hence 1 - t.
      const bool outward = zone.q_from >= 0;
      build_track_section(
          track, netz, zone.s_from, zone.s_to, zone.q_from, zone.q_to, 14, 0.05f, mat::M_CURB,
          [zone, outward](float t, float s) {
            // The 1 mm lift keeps the kerb above the road where the profile is 0.
            return flat_kerb_profile(outward ? t : 1 - t, s) * kerb_end_ramp(zone, s) + 0.001f;
          },
          keep_every_cell);
    } else if (zone.kind == kerb_art::WURST) {
      build_track_section(
          track, netz, zone.s_from, zone.s_to, zone.q_from, zone.q_to, 12, 0.08f, mat::M_WURST,
          [zone](float t, float s) { return sausage_kerb_profile(t) * kerb_end_ramp(zone, s) + 0.001f; },
          keep_every_cell);
    }
  }
}

bool in_gravel_zone(const TrackLayout& track, Vec3 point) {
  const TrackPosition at = locate_on_track(track, point);
  for (const KerbZone& zone : track.kerbs) {
    if (zone.kind != kerb_art::KIESBETT) continue;
    // The zone is grown 5 m at both ends, 2 m below q_from and 4 m beyond q_to.
    if (at.laengs >= zone.s_from - 5 && at.laengs <= zone.s_to + 5 && at.quer >= zone.q_from - 2 &&
        at.quer <= zone.q_to + 4) {
      return true;
    }
  }
  return false;
}

Netz build_track_mesh(const TrackLayout& track) {
  Netz netz;
  add_grass_ground(track, netz);
  add_grass_inside_runoff(track, netz);
  add_road(track, netz);
  add_kerbs(track, netz);
  add_gravel_trap(track, netz);
  add_guard_rails(track, netz);
  add_tyre_walls(track, netz);
  add_start_area(track, netz);
  add_grandstand(netz);
  add_floodlights(netz);
  add_pit_lane_and_building(netz);
  add_balcony_and_podium(track, netz);
  add_trees_and_hills(track, netz);
  return netz;
}

}  // namespace quorvalen
