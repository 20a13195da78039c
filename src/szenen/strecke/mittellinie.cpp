/*
 * Builds the closed centre line of the circuit. The control points run through a centripetal
 * Catmull-Rom spline into a dense polyline with about four points per metre. That polyline is
 * resampled by arc length into samples a little over half a metre apart, and the tangents and
 * sides come from neighbouring samples. Kerbs and marks are then placed by locating fixed world
 * points on those finished samples, so the samples must exist before any laengs_of call.
 */
#include "szenen/strecke/mittellinie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalen {

namespace {

struct Punkt {
  double x = 0, z = 0;
};

// Linear blend that gives a at t = ta and b at t = tb. It needs ta ≠ tb, which means neighbouring
// control points must differ.
Punkt blend(Punkt a, Punkt b, double ta, double tb, double t) {
  const double span = tb - ta;
  const double wa = (tb - t) / span;
  const double wb = (t - ta) / span;
  return {wa * a.x + wb * b.x, wa * a.z + wb * b.z};
}

double distance(Punkt a, Punkt b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Centripetal Catmull-Rom by the Barry-Goldman pyramid: three blends, then two, then one.
Punkt catmull_rom(const Punkt (&p)[4], const double (&knot)[4], double t) {
  const Punkt a1 = blend(p[0], p[1], knot[0], knot[1], t);
  const Punkt a2 = blend(p[1], p[2], knot[1], knot[2], t);
  const Punkt a3 = blend(p[2], p[3], knot[2], knot[3], t);
  const Punkt b1 = blend(a1, a2, knot[0], knot[2], t);
  const Punkt b2 = blend(a2, a3, knot[1], knot[3], t);
  return blend(b1, b2, knot[1], knot[2], t);
}

std::vector<Punkt> spline_points(const std::vector<Vec3>& control) {
  const int n = static_cast<int>(control.size());
  auto at = [&](int i) {
    // Wraps indices on the closed loop. With n = 44, i = -1 gives 43 and i = 45 gives 1.
    const Vec3& c = control[((i % n) + n) % n];
    return Punkt{c.x, c.z};
  };
  std::vector<Punkt> points;
  for (int i = 0; i < n; ++i) {
    const Punkt p[4] = {at(i - 1), at(i), at(i + 1), at(i + 2)};
    double knot[4] = {0, 0, 0, 0};
    // Knot gaps are the square roots of the point distances, which makes the spline centripetal.
    // Points 4 m apart are 2 knot units apart.
    for (int k = 1; k < 4; ++k) knot[k] = knot[k - 1] + std::sqrt(distance(p[k - 1], p[k]));
    // About four points per metre, with at least 2. An 80 m span gives 320 points. Each span stops
    // before knot[2], so the next span supplies its endpoint without duplicates.
    const int steps = std::max(2, static_cast<int>(std::floor(4 * distance(p[1], p[2]))));
    for (int l = 0; l < steps; ++l) {
      const double t = knot[1] + (knot[2] - knot[1]) * l / steps;
      points.push_back(catmull_rom(p, knot, t));
    }
  }
  return points;
}

float laengs_of(const TrackLayout& track, float x, float z) {
  return locate_on_track(track, {x, 0, z}, TrackSearch::full).laengs;
}

KerbZone flat_kerb(float s_from, float s_to, float q_from, float q_to) {
  return {s_from, s_to, q_from, q_to, kerb_art::FLACH};
}

}  // namespace

std::vector<Vec3> track_control_points() {
  std::vector<Vec3> points;
  auto add = [&](double x, double z) { points.push_back({static_cast<float>(x), 0, static_cast<float>(z)}); };
  // 19 fixed points, 7 + 6 arc points and 12 closing points make the 44 control points.
  const double fixed_start[][2] = {{-250, 0},  {-170, 0},  {-90, 0},  {0, 0},    {90, 0},    {170, 0},   {230, 0},
                                   {270, 4},   {298, 22},  {312, 50}, {306, 82}, {283, 106}, {250, 122}, {210, 133},
                                   {160, 141}, {110, 146}, {75, 149}, {52, 150}, {36, 150}};
  for (const auto& p : fixed_start) add(p[0], p[1]);
  const double pi = std::numbers::pi;
  // The chicane's S: two arcs.
  for (int i = 0; i <= 6; ++i) {
    const double angle = pi / 2 + (pi / 3) * i / 6;
    add(25 + 18 * std::cos(angle), 132 + 18 * std::sin(angle));
  }
  // Second arc, radius 24 about (-11.373066,153). At -30° it would repeat (9.4115,141), the first
  // arc's end, so i starts at 1. At -90° it reaches (-11.37,129), in line with (-31,129).
  for (int i = 1; i <= 6; ++i) {
    const double angle = -pi / 6 - (pi / 3) * i / 6;
    add(-11.373066 + 24 * std::cos(angle), 153 + 24 * std::sin(angle));
  }
  const double fixed_end[][2] = {{-31, 129},  {-50, 129}, {-80, 129.2}, {-150, 130}, {-200, 128.5}, {-245, 122},
                                 {-282, 108}, {-308, 90}, {-322, 66},   {-316, 34},  {-296, 12},    {-270, 2}};
  for (const auto& p : fixed_end) add(p[0], p[1]);
  return points;
}

TrackLayout build_track_centre_line() {
  const std::vector<Punkt> points = spline_points(track_control_points());
  const int count = static_cast<int>(points.size());
  // Cumulative length of the closed polyline: entry i is the length up to point i, the last
  // entry the whole lap back to point 0.
  std::vector<double> cumulative(count + 1, 0.0);
  // The final term closes the loop from the last point back to point 0.
  for (int i = 1; i <= count; ++i) cumulative[i] = cumulative[i - 1] + distance(points[i - 1], points[i % count]);

  TrackLayout track;
  track.lap_length = static_cast<float>(cumulative[count]);
  // Two samples per metre, rounded down, so the spacing lap_length / n is at least half a metre.
  const int n = static_cast<int>(std::floor(2 * static_cast<double>(track.lap_length)));
  track.samples.resize(n);
  int segment = 1;
  for (int k = 0; k < n; ++k) {
    const double s = static_cast<double>(k) * track.lap_length / n;
    while (segment < count && cumulative[segment] < s) ++segment;
    const double c0 = cumulative[segment - 1];
    const double c1 = cumulative[segment];
    const double f = (s - c0) / std::max(c1 - c0, 1e-6);
    const Punkt a = points[segment - 1];
    const Punkt b = points[segment % count];
    track.samples[k].pos = {static_cast<float>(a.x + f * (b.x - a.x)), 0, static_cast<float>(a.z + f * (b.z - a.z))};
    track.samples[k].s = static_cast<float>(s);
  }
  const Vec3 up{0, 1, 0};
  for (int k = 0; k < n; ++k) {
    TrackSample& sample = track.samples[k];
    // Central difference over two samples each way, about 2 m, wrapping across the start.
    const Vec3 ahead = track.samples[(k + 2) % n].pos;
    const Vec3 behind = track.samples[(k - 2 + n) % n].pos;
    sample.tangent = normalize_or(ahead - behind, up);
    sample.side = normalize_or({sample.tangent.z, 0, -sample.tangent.x}, up);
  }

  // The three points lie on the chicane arcs: the first arc at 120°, the junction of the two arcs,
  // and the second arc at -60°.
  track.chicane_marks = {laengs_of(track, 16.0f, 147.58846f), laengs_of(track, 9.411543f, 141.0f),
                         laengs_of(track, 0.6269331f, 132.2154f)};
  const float s1 = track.chicane_marks[0];
  const float s2 = track.chicane_marks[1];
  const float s3 = track.chicane_marks[2];
  // The control point (312,50) at the apex of the first corner.
  const float s5 = laengs_of(track, 312, 50);
  track.kerbs = {
      flat_kerb(s1 - 14, s1 + 9, -7.2f, -6.0f),  {s1 - 15, s1 - 3, -7.79f, -7.45f, kerb_art::WURST},
      flat_kerb(s2 - 4, s3 + 20, 6.0f, 7.2f),    flat_kerb(s3 + 6, s3 + 22, -7.2f, -6.0f),
      flat_kerb(s5 - 22, s5 + 18, -7.2f, -6.0f), flat_kerb(s5 + 30, s5 + 60, 6.0f, 7.2f),
  };
  track.podium_anchor = {68.0f, 5.0f, 22.0f};
  track.trap_mark = laengs_of(track, 262, 2);
  return track;
}

void append_last_corner_kerb(TrackLayout& track) {
  const float s8 = laengs_of(track, -322, 66);
  track.kerbs.push_back(flat_kerb(s8 - 20, s8 + 20, -7.2f, -6.0f));
}

}  // namespace quorvalen
