// Guard rails along the circuit and the start area on the main straight.
#include <cmath>

#include "netz/netz.h"
#include "szenen/strecke/strecken_teile.h"

namespace quorvalen {

namespace {

std::array<Vec2, 4> no_uv() { return {Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}}; }

// A flat ground marking between two x and two z values, wound to face up.
void add_marking(Netz& netz, float x0, float x1, float z0, float z1, float y, std::uint32_t material) {
  add_quad(netz, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}, material, no_uv());
}

}  // namespace

void add_guard_rails(const TrackLayout& track, Netz& netz) {
  const int n = static_cast<int>(track.samples.size());
  for (int g = 0; g < n; g += 8) {
    const TrackSample& A = track.samples[g];
    const TrackSample& B = track.samples[(g + 8) % n];
    const float centre_length = length(B.pos - A.pos);
    for (const float quer : {-14.0f, 14.0f}) {
      const Vec3 a = A.pos + quer * A.side;
      const Vec3 b = B.pos + quer * B.side;
      const Vec3 mid = 0.5f * (a + b);
      if (std::fabs(mid.x) < 215 && std::fabs(mid.z) < 60) continue;  // main straight: pit wall and grandstand
      if (in_gravel_zone(track, mid)) continue;
      if (length(b - a) < 0.6f * centre_length) continue;  // inside of a tight bend
      const Vec3 low{0, 0.32f, 0}, high{0, 0.75f, 0};
      add_quad(netz, a + low, b + low, b + high, a + high, mat::M_LEITPLANKE,
               {Vec2{A.s, 0}, Vec2{B.s, 0}, Vec2{B.s, 1}, Vec2{A.s, 1}});
      add_quad(netz, b + low, a + low, a + high, b + high, mat::M_LEITPLANKE,
               {Vec2{B.s, 0}, Vec2{A.s, 0}, Vec2{A.s, 1}, Vec2{B.s, 1}});
      if (g % 32 == 0) add_axis_box(netz, a - Vec3{0.06f, 0, 0.06f}, a + Vec3{0.06f, 0.7f, 0.06f}, mat::M_STAHL);
    }
  }
}

void add_start_area(const TrackLayout& track, Netz& netz) {
  const float F = track.finish_x;
  add_quad(netz, {F - 0.6f, 0.003f, 6.0f}, {F + 0.6f, 0.003f, 6.0f}, {F + 0.6f, 0.003f, -6.0f},
           {F - 0.6f, 0.003f, -6.0f}, mat::M_ZIELLINIE, {Vec2{0, 6}, Vec2{1.2f, 6}, Vec2{1.2f, -6}, Vec2{0, -6}});
  // Ten staggered grid slots: a front bar and two side bars each.
  for (int i = 0; i < 10; ++i) {
    const float x = F - 14 - 8 * static_cast<float>(i);
    const float z = i % 2 == 0 ? -2.6f : 2.6f;
    add_marking(netz, x - 0.12f, x, z - 1.6f, z + 1.6f, 0.003f, mat::M_LINIE);
    add_marking(netz, x - 1.4f, x, z - 1.6f, z - 1.48f, 0.003f, mat::M_LINIE);
    add_marking(netz, x - 1.4f, x, z + 1.48f, z + 1.6f, 0.003f, mat::M_LINIE);
  }
  // The start-light gantry across the track, its lamps facing the approaching cars (-x).
  add_axis_box(netz, {F - 0.5f, 0, -9.1f}, {F + 0.5f, 7.6f, -8.1f}, mat::M_STAHL);
  add_axis_box(netz, {F - 0.5f, 0, 7.3f}, {F + 0.5f, 7.6f, 8.3f}, mat::M_STAHL);
  add_axis_box(netz, {F - 0.7f, 6.6f, -9.1f}, {F + 0.7f, 7.9f, 8.3f}, mat::M_BLAU);
  add_axis_box(netz, {F - 0.72f, 6.55f, -9.0f}, {F - 0.68f, 6.75f, 8.2f}, mat::M_ORANGE);
  for (const float zk : {-3.2f, -1.6f, 0.0f, 1.6f, 3.2f}) {
    add_axis_box(netz, {F - 0.8f, 6.85f, zk - 0.35f}, {F - 0.68f, 7.6f, zk + 0.35f}, mat::M_SCHWARZ);
    for (const float y : {7.4f, 7.05f})
      add_ellipsoid(netz, {F - 0.82f, y, zk}, {0.02f, 0.16f, 0.16f}, 6, 10, mat::M_ROTLICHT);
  }
}

}  // namespace quorvalen
