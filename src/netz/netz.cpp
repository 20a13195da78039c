/*
 * Appends primitive shapes to a Netz. Each builder takes the current vertex count as its base,
 * pushes its vertices, then index triples counted from that base, so shapes stack in one buffer.
 * Quads and boxes give each face four own vertices with a flat normal. The ellipsoid and cylinder
 * share vertices along rows and repeat the seam column, so uv runs over the full span. Triangles
 * wind so the cross product of their edges points along the vertex normal.
 */
#include "netz/netz.h"

#include <cmath>
#include <numbers>

namespace quorvalen {
namespace {

constexpr Vec3 UP{0, 1, 0};
constexpr float PI = std::numbers::pi_v<float>;

// The index the next pushed vertex gets: the base each builder counts its indices from.
std::uint32_t next_index(const Netz& netz) { return static_cast<std::uint32_t>(netz.ecken.size()); }

void add_triangle(Netz& netz, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  netz.indizes.insert(netz.indizes.end(), {a, b, c});
}

// uv spanning a face's edge lengths, corner by corner from p0.
std::array<Vec2, 4> face_uv(float u, float v) { return {Vec2{0, 0}, Vec2{u, 0}, Vec2{u, v}, Vec2{0, v}}; }

// A triangle fan: a centre vertex at c, then segments rim vertices with planar uv in metres around
// the centre; triangle i joins the centre, rim i and rim i+1, the last wrapping to rim 0 (segments
// 4: rim c+1..c+4, last triangle c, c+4, c+1).
void add_cap(Netz& netz, Vec3 mitte, Vec3 normale, Vec3 achse, Vec3 u1, Vec3 u2, float radius, std::uint32_t segments,
             std::uint32_t material) {
  const std::uint32_t c = next_index(netz);
  netz.ecken.push_back({mitte, normale, material, {0, 0}});
  for (std::uint32_t i = 0; i < segments; ++i) {
    const float f = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 n = std::cos(f) * u1 + std::sin(f) * u2;
    netz.ecken.push_back({mitte + radius * n, normale, material, {radius * std::cos(f), radius * std::sin(f)}});
  }
  // With u1 x u2 equal to the axis, centre, r, r_next winds along the axis; a cap facing the other
  // way reverses the pair so its front faces its normal.
  const bool along_axis = dot(normale, achse) > 0;
  for (std::uint32_t i = 0; i < segments; ++i) {
    const std::uint32_t r = c + 1 + i;
    const std::uint32_t r_next = c + 1 + (i + 1) % segments;
    if (along_axis) {
      add_triangle(netz, c, r, r_next);
    } else {
      add_triangle(netz, c, r_next, r);
    }
  }
}

}  // namespace

void add_quad(Netz& netz, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, std::uint32_t material, const std::array<Vec2, 4>& uv) {
  const std::uint32_t b = next_index(netz);
  // Both triangles share corner b: (0, 1, 2) and (0, 2, 3), so the corners must run around the
  // quad in order.
  const Vec3 n = normalize_or(cross(p1 - p0, p3 - p0), UP);
  const Vec3 p[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i) netz.ecken.push_back({p[i], n, material, uv[i]});
  add_triangle(netz, b, b + 1, b + 2);
  add_triangle(netz, b, b + 2, b + 3);
}

void add_facing_quad(Netz& netz, const std::array<Vec3, 4>& ecken, std::uint32_t material, Vec3 normale, bool wall_uv) {
  const std::uint32_t b = next_index(netz);
  for (const Vec3& p : ecken) {
    // uv comes from the corner's coordinates in metres: (z, y) with wall_uv, else (z, x).
    netz.ecken.push_back({p, normale, material, {p.z, wall_uv ? p.y : p.x}});
  }
  // s compares the corners' own winding with the wanted normal; a non-positive s, a degenerate
  // quad included, reverses both triangles to (0, 2, 1) and (0, 3, 2).
  const float s = dot(cross(ecken[1] - ecken[0], ecken[3] - ecken[0]), normale);
  if (s > 0) {
    add_triangle(netz, b, b + 1, b + 2);
    add_triangle(netz, b, b + 2, b + 3);
  } else {
    add_triangle(netz, b, b + 2, b + 1);
    add_triangle(netz, b, b + 3, b + 2);
  }
}

void add_box(Netz& netz, Vec3 mitte, Vec3 a, Vec3 b, Vec3 c, std::uint32_t material) {
  // P maps signs to a corner, P(1, 1, 1) being mitte + a + b + c; face edges are twice the
  // half-axis lengths, so a half-axis of length 0.5 gives a face 1 m wide in uv.
  const auto P = [&](float sa, float sb, float sc) { return mitte + sa * a + sb * b + sc * c; };
  const float la = 2 * length(a), lb = 2 * length(b), lc = 2 * length(c);
  // Faces in order +b, -b, +c, -c, +a, -a, each ordered so its normal points away from the centre
  // for right-handed half-axes.
  add_quad(netz, P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1), material, face_uv(la, lc));
  add_quad(netz, P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), material, face_uv(la, lc));
  add_quad(netz, P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), material, face_uv(la, lb));
  add_quad(netz, P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), material, face_uv(la, lb));
  add_quad(netz, P(1, -1, 1), P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), material, face_uv(lc, lb));
  add_quad(netz, P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), material, face_uv(lc, lb));
}

// The same six faces as add_box with the axes fixed to x, y, z: top (y1), bottom, z1, z0, x1, x0.
void add_axis_box(Netz& netz, Vec3 lo, Vec3 hi, std::uint32_t material) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  add_quad(netz, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, material, face_uv(dx, dz));
  add_quad(netz, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, material, face_uv(dx, dz));
  add_quad(netz, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, material, face_uv(dx, dy));
  add_quad(netz, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, material, face_uv(dx, dy));
  add_quad(netz, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, material, face_uv(dz, dy));
  add_quad(netz, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, material, face_uv(dz, dy));
}

void add_ellipsoid(Netz& netz, Vec3 mitte, Vec3 radien, std::uint32_t rings, std::uint32_t segments,
                   std::uint32_t material) {
  const std::uint32_t b = next_index(netz);
  // (rings + 1)(segments + 1) vertices: each ring repeats its first column at 2π and each pole has
  // a full ring of coincident vertices, keeping uv continuous; rings 2, segments 3 gives 12.
  netz.ecken.reserve(netz.ecken.size() + std::size_t{rings + 1} * (segments + 1));
  for (std::uint32_t j = 0; j <= rings; ++j) {
    const float v = static_cast<float>(j) / static_cast<float>(rings);
    const float t = PI * static_cast<float>(j) / static_cast<float>(rings);
    for (std::uint32_t k = 0; k <= segments; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(segments);
      const float f = 2 * PI * static_cast<float>(k) / static_cast<float>(segments);
      const float sx = std::sin(t) * std::cos(f), sy = std::cos(t), sz = std::sin(t) * std::sin(f);
      const Vec3 ort = mitte + Vec3{radien.x * sx, radien.y * sy, radien.z * sz};
      // The normal follows the surface gradient (sx/rx, sy/ry, sz/rz), which for equal radii is
      // the unit direction itself.
      const Vec3 n = normalize_or({sx / radien.x, sy / radien.y, sz / radien.z}, UP);
      netz.ecken.push_back({ort, n, material, {u, v}});
    }
  }
  netz.indizes.reserve(netz.indizes.size() + std::size_t{6} * rings * segments);
  for (std::uint32_t j = 0; j < rings; ++j) {
    for (std::uint32_t k = 0; k < segments; ++k) {
      // p is column k of ring j, q the same column one ring lower; with b 0 and segments 3 the
      // first cell gives triangles (0, 1, 4) and (1, 5, 4).
      const std::uint32_t p = b + j * (segments + 1) + k;
      const std::uint32_t q = p + segments + 1;
      add_triangle(netz, p, p + 1, q);
      add_triangle(netz, p + 1, q + 1, q);
    }
  }
}

void add_cylinder(Netz& netz, Vec3 e0, Vec3 e1, float radius, std::uint32_t segments, std::uint32_t material,
                  bool caps) {
  const std::uint32_t b = next_index(netz);
  const Vec3 d = normalize_or(e1 - e0, UP);
  const float len = length(e1 - e0);
  // The reference is UP unless the axis is near vertical (|d.y| of 0.9 or more), where x is used,
  // so cross(d, ref) stays well away from zero.
  const Vec3 ref = std::abs(d.y) < 0.9f ? UP : Vec3{1, 0, 0};
  const Vec3 u1 = normalize_or(cross(d, ref), UP);
  // u1, u2 and d form a right-handed frame, u1 x u2 = d, which the caps' winding relies on.
  const Vec3 u2 = cross(d, u1);
  for (std::uint32_t i = 0; i <= segments; ++i) {
    const float f = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 n = std::cos(f) * u1 + std::sin(f) * u2;
    // Vertices come in pairs per column, bottom at even offset and top at odd; i runs to segments,
    // so the seam column is doubled with uv.x = 2π·radius, the full circumference.
    netz.ecken.push_back({e0 + radius * n, n, material, {f * radius, 0}});
    netz.ecken.push_back({e1 + radius * n, n, material, {f * radius, len}});
  }
  for (std::uint32_t i = 0; i < segments; ++i) {
    const std::uint32_t s = b + 2 * i;
    // Over columns i and i+1 these windings put the cross product along the outward n, so the side
    // faces outward.
    add_triangle(netz, s, s + 2, s + 1);
    add_triangle(netz, s + 1, s + 2, s + 3);
  }
  if (caps) {
    // The bottom cap faces -d and the top +d; both use the side's frame, so their rims line up
    // with the side's edge rings.
    add_cap(netz, e0, -d, d, u1, u2, radius, segments, material);
    add_cap(netz, e1, d, d, u1, u2, radius, segments, material);
  }
}

}  // namespace quorvalen
