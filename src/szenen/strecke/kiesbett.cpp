/*
 * Builds the ground around the gravel trap: grass, the gravel band on the run-off arc, the sunken
 * trap floor and the tyre walls, all appended to the shared Netz. The trap is an oriented
 * rectangle. clip_polygon cuts grass cells and gravel cells so that only their parts outside that
 * rectangle are emitted, and emit_fan turns each part into flat triangles. Coarse 200 m grass
 * tiles cover the world with a 32 m square hole around the trap centre, and 1 m cells fill the
 * hole. Gravel vertices carry a density in uv.x in place of ground coordinates.
 */
#include "szenen/strecke/kiesbett.h"

#include <algorithm>
#include <cmath>

#include "netz/netz.h"
#include "szenen/strecke/strecken_teile.h"

namespace quorvalen {

namespace {

// Heights of the layers: grass 2.5 cm below gravel and road at y = 0, gravel 1.2 cm below, so the
// layers stack grass, gravel, road from the bottom.
constexpr float GROUND_Y = -0.025f;
constexpr float GRAVEL_Y = -0.012f;

float dot2(Punkt2 a, Punkt2 b) { return a.x * b.x + a.z * b.z; }

// Shoelace formula: the unit square (0,0),(1,0),(1,1),(0,1) gives +1, and the same square wound
// the other way gives -1. It is used only to reject pieces whose area is near zero.
float signed_area(const Polygon& p) {
  float sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Punkt2 a = p[i], b = p[(i + 1) % p.size()];
    sum += a.x * b.z - b.x * a.z;
  }
  return 0.5f * sum;
}

Rechteck trap_rectangle(const TrackLayout& track) {
  return {{track.trap_centre.x, track.trap_centre.z},
          {track.trap_axis.x, track.trap_axis.z},
          track.trap_half_length,
          track.trap_half_width};
}

// A flat piece as a fan from its first point, normal up, uv = (x, z) unless given.
void emit_fan(Netz& netz, const Polygon& piece, float y, std::uint32_t material) {
  // Fewer than three points make no triangle. Otherwise a piece of k points gives k - 2 fan
  // triangles, which cover it correctly only while the piece is convex.
  if (piece.size() < 3) return;
  const auto first = static_cast<std::uint32_t>(netz.ecken.size());
  for (const Punkt2 p : piece) netz.ecken.push_back({{p.x, y, p.z}, {0, 1, 0}, material, {p.x, p.z}});
  for (std::uint32_t i = 2; i < piece.size(); ++i)
    netz.indizes.insert(netz.indizes.end(), {first, first + i - 1, first + i});
}

// Width of the gravel band at arc distance alpha: full in the middle, tapering to 0 at the ends.
float gravel_width(const TrackLayout& t, float alpha) {
  // e is the distance to the nearer end of the arc. With runoff_from 0, runoff_to 40, runoff_taper
  // 10 and runoff_width 8, alpha 5 gives e 5, k 0.5 and a width of 8·√0.75 ≈ 6.93. Alpha 20 gives
  // k 0 and the full 8. Outside the arc the width is 0.
  const float e = std::min(alpha - t.runoff_from, t.runoff_to - alpha);
  if (e <= 0) return 0;
  const float k = std::max(0.0f, 1 - e / t.runoff_taper);
  return t.runoff_width * std::sqrt(1 - k * k);
}

Vec3 arc_point(const TrackLayout& t, float alpha, float r) {
  // The angle grows by arc length over radius, so alpha is measured along the circle from
  // runoff_angle, and r is the distance from runoff_centre.
  const float theta = t.runoff_angle + alpha / t.runoff_radius;
  return t.runoff_centre + r * Vec3{std::cos(theta), 0, std::sin(theta)};
}

// 1 round the car's slide zone in the trap, fading to 0 within 3 m outside it.
float gravel_density(const TrackLayout& t, Punkt2 p) {
  const Vec3 u = t.trap_axis;
  const Punkt2 d{p.x - t.trap_centre.x, p.z - t.trap_centre.z};
  const float along = u.x * d.x + u.z * d.z;
  const float across = u.z * d.x - u.x * d.z;
  const float a = t.trap_half_length, b = t.trap_half_width;
  // The window is the trap rectangle stretched 3 m backwards and 8 m forwards along the axis, and
  // 5 m on the +across side. ex and ez are how far a point lies outside it. A point 1.5 m past the
  // front of the window gives m 0.5, and the smoothstep then gives a density of 0.5.
  const float ex = std::max(std::max(-3 - a - along, along - a - 8), 0.0f);
  const float ez = std::max(std::max(-b - across, across - b - 5), 0.0f);
  const float m = std::min(1.0f, std::sqrt(ex * ex + ez * ez) / 3);
  return 1 - m * m * (3 - 2 * m);
}

}  // namespace

Polygon clip_edge(const Polygon& polygon, Punkt2 normal, float d) {
  Polygon out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Punkt2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
    const float fp = dot2(normal, p) - d, fq = dot2(normal, q) - d;
    if (fp <= 0) out.push_back(p);
    // An intersection is added only when the endpoints lie strictly on opposite sides. A point
    // lying exactly on the line is kept once and is not added again as a crossing. Example: normal
    // (1,0) and d 2 cut (0,0)→(4,0) at t 0.5, giving (2,0).
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const float t = fp / (fp - fq);
      out.push_back({p.x + t * (q.x - p.x), p.z + t * (q.z - p.z)});
    }
  }
  return out;
}

std::vector<Polygon> clip_polygon(const Polygon& quad, const Rechteck& r, float margin) {
  const Punkt2 u = r.achse;
  // v is the axis turned to (u.z, -u.x), the same across direction that gravel_density and
  // add_gravel_trap use. Each plane below counts n·p >= offset as outside one side of the grown
  // rectangle.
  const Punkt2 v{u.z, -u.x};
  const float a = r.halb_laenge + margin, b = r.halb_breite + margin;
  const float uc = dot2(u, r.mitte), vc = dot2(v, r.mitte);
  const struct {
    Punkt2 n;
    float offset;
  } planes[4] = {{u, uc + a}, {{-u.x, -u.z}, a - uc}, {v, vc + b}, {{-v.x, -v.z}, b - vc}};
  // A quad lying wholly beyond any one side cannot reach the rectangle, so it is returned
  // unchanged as a single piece.
  for (const auto& plane : planes) {
    if (std::all_of(quad.begin(), quad.end(), [&](Punkt2 p) { return dot2(plane.n, p) >= plane.offset; }))
      return {quad};
  }
  std::vector<Polygon> pieces;
  Polygon current = quad;
  // Each pass splits off the part beyond one side as a piece and keeps the rest. What is still
  // left after the four sides lies inside the rectangle and is dropped. A quad wholly inside
  // therefore yields no pieces. Points on a side go into both halves, so neighbouring pieces share
  // edges.
  for (const auto& plane : planes) {
    Polygon beyond = clip_edge(current, {-plane.n.x, -plane.n.z}, -plane.offset);
    if (beyond.size() >= 3 && std::fabs(signed_area(beyond)) > 1e-6f) pieces.push_back(std::move(beyond));
    current = clip_edge(current, plane.n, plane.offset);
    if (current.size() < 3) break;
  }
  return pieces;
}

void add_grass_ground(const TrackLayout& track, Netz& netz) {
  const Vec3 c = track.trap_centre;
  const float hx0 = c.x - 16, hx1 = c.x + 16, hz0 = c.z - 16, hz1 = c.z + 16;
  auto quad = [&](float x0, float x1, float z0, float z1) {
    add_quad(netz, {x0, GROUND_Y, z1}, {x1, GROUND_Y, z1}, {x1, GROUND_Y, z0}, {x0, GROUND_Y, z0}, mat::M_GRAS,
             {Vec2{x0, z1}, Vec2{x1, z1}, Vec2{x1, z0}, Vec2{x0, z0}});
  };
  // 27 edges from -2600 to 2600 in 200 m steps. For example, edge(13) is 0.
  auto edge = [](int k) { return -2600.0f + 5200.0f * static_cast<float>(k) / 26.0f; };
  for (int i = 0; i < 26; ++i) {
    for (int j = 0; j < 26; ++j) {
      const float x0 = edge(i), x1 = edge(i + 1), z0 = edge(j), z1 = edge(j + 1);
      if (!(x0 < hx1 && x1 > hx0 && z0 < hz1 && z1 > hz0)) {
        quad(x0, x1, z0, z1);
        continue;
      }
      // A tile that overlaps the hole is split into full-height strips left and right of it, then
      // bottom and top strips between xa and xb. The hole itself stays empty for the fine cells.
      const float xa = std::clamp(hx0, x0, x1), xb = std::clamp(hx1, x0, x1);
      const float za = std::clamp(hz0, z0, z1), zb = std::clamp(hz1, z0, z1);
      if (x0 < xa) quad(x0, xa, z0, z1);
      if (x1 > xb) quad(xb, x1, z0, z1);
      if (xa < xb) {
        if (z0 < za) quad(xa, xb, z0, za);
        if (z1 > zb) quad(xa, xb, zb, z1);
      }
    }
  }
  // Fine grass round the trap: one-metre cells with the trap rectangle cut out.
  const Rechteck trap = trap_rectangle(track);
  // The 0.001 slack absorbs float drift, so that exactly 32 one-metre steps cover the 32 m hole.
  for (float x0 = hx0; x0 < hx1 - 0.001f; x0 += 1) {
    for (float z0 = hz0; z0 < hz1 - 0.001f; z0 += 1) {
      const float x1 = x0 + 1, z1 = z0 + 1;
      for (const Polygon& piece : clip_polygon({{x0, z1}, {x1, z1}, {x1, z0}, {x0, z0}}, trap, 0)) {
        emit_fan(netz, piece, GROUND_Y, mat::M_GRAS);
      }
    }
  }
}

void add_grass_inside_runoff(const TrackLayout& track, Netz& netz) {
  const Vec3 c = track.trap_centre, u = track.trap_axis, C = track.runoff_centre;
  const Vec3 v{u.z, 0, -u.x};
  const float a = track.trap_half_length, b = track.trap_half_width, R = track.runoff_radius;
  // Where the line across the rectangle at alpha meets the run-off circle, along v.
  auto crossing = [&](float alpha) {
    const float dx = c.x + alpha * u.x - C.x, dz = c.z + alpha * u.z - C.z;
    const float g = v.x * dx + v.z * dz;
    const float root = R * R - (dx * dx + dz * dz) + g * g;
    const float t = root < 0 ? -3.4028235e38f : std::sqrt(root) - g;
    return std::clamp(t, -b, b);
  };
  // Strips of about 0.1 m along the axis. With a 10 m half length this gives 200 strips, each
  // filled from the -b edge to the circle.
  const int n = static_cast<int>(std::ceil(2 * a / 0.1f));
  for (int k = 0; k < n; ++k) {
    const float a0 = -a + 2 * a * static_cast<float>(k) / static_cast<float>(n);
    const float a1 = -a + 2 * a * static_cast<float>(k + 1) / static_cast<float>(n);
    const float t0 = crossing(a0), t1 = crossing(a1);
    if (t0 <= -b && t1 <= -b) continue;
    const float corners[4][2] = {{a0, -b}, {a1, -b}, {a1, t1}, {a0, t0}};
    const auto first = static_cast<std::uint32_t>(netz.ecken.size());
    for (const auto& [al, be] : corners) {
      const Vec3 p = c + al * u + be * v;
      netz.ecken.push_back({{p.x, GROUND_Y, p.z}, {0, 1, 0}, mat::M_GRAS, {p.x, p.z}});
    }
    netz.indizes.insert(netz.indizes.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
}

void add_gravel_trap(const TrackLayout& track, Netz& netz) {
  const Vec3 c = track.trap_centre, u = track.trap_axis;
  const Vec3 v{u.z, 0, -u.x};
  const float a = track.trap_half_length + 1.8f, b = track.trap_half_width + 1.8f;
  const Vec3 down{0, -track.trap_bed_depth, 0};
  // The floor under the stones, wound to face up.
  add_quad(netz, c - a * u + b * v + down, c - a * u - b * v + down, c + a * u - b * v + down, c + a * u + b * v + down,
           mat::M_KIES, {Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}});

  const Rechteck trap = trap_rectangle(track);
  // About one strip per metre of arc. For an arc of 40.5 m, m is 41 and each strip is 40.5 / 41 ≈
  // 0.99 m long.
  const int m = static_cast<int>(std::ceil(track.runoff_to - track.runoff_from));
  const float R = track.runoff_radius;
  for (int j = 0; j < m; ++j) {
    const float a0 =
        track.runoff_from + static_cast<float>(j) * (track.runoff_to - track.runoff_from) / static_cast<float>(m);
    const float a1 =
        track.runoff_from + static_cast<float>(j + 1) * (track.runoff_to - track.runoff_from) / static_cast<float>(m);
    const float w0 = gravel_width(track, a0), w1 = gravel_width(track, a1);
    for (int cell = 0; cell < 7; ++cell) {
      const float f0 = static_cast<float>(cell) / 7, f1 = static_cast<float>(cell + 1) / 7;
      const Vec3 corners[4] = {arc_point(track, a0, R + f0 * w0), arc_point(track, a1, R + f0 * w1),
                               arc_point(track, a1, R + f1 * w1), arc_point(track, a0, R + f1 * w0)};
      Polygon quad;
      for (const Vec3& p : corners) quad.push_back({p.x, p.z});
      for (const Polygon& piece : clip_polygon(quad, trap, -0.06f)) {
        const auto first = static_cast<std::uint32_t>(netz.ecken.size());
        emit_fan(netz, piece, GRAVEL_Y, mat::M_KIES);
        // Overwrites the (x, z) uv that emit_fan wrote for this piece's new vertices with the
        // density at each vertex, leaving v at 0.
        for (auto k = first; k < netz.ecken.size(); ++k) {
          netz.ecken[k].uv = {gravel_density(track, {netz.ecken[k].ort.x, netz.ecken[k].ort.z}), 0};
        }
      }
    }
  }
}

void add_tyre_walls(const TrackLayout& track, Netz& netz) {
  const float R = track.runoff_radius;
  auto wall_point = [&](float alpha) {
    const Vec3 p = arc_point(track, alpha, R + gravel_width(track, alpha) + 1.3f);
    return Vec3{p.x, track.runoff_centre.y, p.z};
  };
  bool first = true;
  Vec3 previous_start;
  for (int i = 0;; ++i) {
    const float alpha = track.runoff_from + 0.05f * static_cast<float>(i);
    if (!(alpha < track.runoff_to)) break;
    const float e = std::min(alpha - track.runoff_from, track.runoff_to - alpha);
    // Stacks stand only where the gravel is at least 3 m wide, which keeps them off the tapered
    // ends.
    if (!(e > 0 && gravel_width(track, alpha) >= 3)) continue;
    const Vec3 start = wall_point(alpha);
    // A new stack starts only 1.7 m or more from the previous start. Each stack is about 1.6 m
    // long, so neighbours leave a gap of roughly 0.1 m.
    if (!first && length(start - previous_start) < 1.7f) continue;
    float end_alpha = alpha;
    Vec3 end = start;
    // Walks forward in 0.02 m steps until the chord reaches 1.6 m, or until the arc ends, in which
    // case the last stack is shorter.
    while (length(end - start) < 1.6f && end_alpha < track.runoff_to) {
      end_alpha = std::min(end_alpha + 0.02f, track.runoff_to);
      end = wall_point(end_alpha);
    }
    const Vec3 half = 0.5f * (end - start);
    const Vec3 mid = 0.5f * (start + end);
    Vec3 away = normalize_or({-half.z, 0, half.x}, {1, 0, 0});
    if (dot(away, mid - track.runoff_centre) < 0) away = -away;
    // The box is symmetric; the third half-axis is chosen so the three are right-handed and
    // the faces point out of the box.
    Vec3 third = 0.45f * away;
    if (dot(cross(half, Vec3{0, 0.55f, 0}), third) < 0) third = -third;
    // The box is 1.1 m tall with its base at runoff_centre.y and 0.9 m deep across the chord.
    add_box(netz, mid + Vec3{0, 0.55f, 0}, half, {0, 0.55f, 0}, third, mat::M_REIFENSTAPEL);
    previous_start = start;
    first = false;
  }
}

}  // namespace quorvalen
