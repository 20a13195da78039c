// The buildings along the main straight: grandstand, floodlight masts, pit wall and lane,
// garages and pit building, and the balcony with the winners' podium.
#include <algorithm>

#include "netz/netz.h"
#include "szenen/strecke/strecken_teile.h"

namespace quorvalen {

namespace {

// A closed box between two corners given in any order.
void box_between(Netz& netz, Vec3 p, Vec3 q, std::uint32_t material) {
  // Sorting each axis lets callers pass the corners in either order, as the floodlights' mirrored
  // offsets do.
  add_axis_box(netz, {std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)},
               {std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)}, material);
}

// The uvs follow the quad's corner order. uv_rect(0, 0) gives every corner the same uv.
std::array<Vec2, 4> uv_rect(float u, float v) { return {Vec2{0, 0}, Vec2{u, 0}, Vec2{u, v}, Vec2{0, v}}; }

}  // namespace

void add_grandstand(Netz& netz) {
  add_axis_box(netz, {-130, 0, -14.6f}, {110, 1.1f, -14.0f}, mat::M_BETON);
  add_axis_box(netz, {-130, 0.15f, -18.4f}, {110, 1.2f, -16.0f}, mat::M_TRIBUENE);
  for (int k = 1; k <= 11; ++k) {
    const float kf = static_cast<float>(k);
    // Each row rises 1.05 m and moves 2.4 m back. Row 11 reaches 12.75 m and ends at z -44.8,
    // exactly the face of the back wall.
    add_axis_box(netz, {-130, 1.2f + 1.05f * (kf - 1), -18.4f - 2.4f * kf},
                 {110, 1.2f + 1.05f * kf, -16.0f - 2.4f * kf}, mat::M_TRIBUENE);
  }
  add_axis_box(netz, {-130, 0, -45.4f}, {110, 17.0f, -44.8f}, mat::M_BETON);
  // The roof overhangs the stand by 2 m at each end and reaches forward to z -15.
  add_axis_box(netz, {-132, 17.0f, -45.8f}, {112, 17.6f, -15.0f}, mat::M_DACH);
  // Thirteen columns, every 20 m from -130 to 110.
  for (int j = 0; j <= 12; ++j) {
    const float x = -130 + 20 * static_cast<float>(j);
    add_axis_box(netz, {x - 0.3f, 0, -45.3f}, {x + 0.3f, 17.0f, -44.7f}, mat::M_STAHL);
  }
  // End posts and the stepped side blocks, each 0.9 m above its seat row.
  for (const float x0 : {-130.4f, 109.6f}) {
    // Each post straddles one end of the stand, 0.4 m to either side of -130 or 110.
    add_axis_box(netz, {x0, 0, -16.0f}, {x0 + 0.8f, 2.1f, -15.0f}, mat::M_BETON);
    for (int j = 0; j < 12; ++j) {
      const float jf = static_cast<float>(j);
      add_axis_box(netz, {x0, 0, -18.4f - 2.4f * jf}, {x0 + 0.8f, 2.1f + 1.05f * jf, -16.0f - 2.4f * jf}, mat::M_BETON);
    }
  }
}

void add_floodlights(Netz& netz) {
  for (int j = 0; j <= 6; ++j) {
    // Seven masts per side, every 60 m from -180 to 180.
    const float x = -180 + 60 * static_cast<float>(j);
    for (const auto& [z, o] : {std::pair{-12.5f, 1.0f}, std::pair{36.5f, -1.0f}}) {
      add_cylinder(netz, {x, 0, z}, {x, 26, z}, 0.35f, 8, mat::M_STAHL, false);
      add_axis_box(netz, {x - 2, 26, z - 0.3f}, {x + 2, 28, z + 0.3f}, mat::M_STAHL);
      // o flips the lamp face toward the opposite row: +z for the row at -12.5, and -z for the row
      // at 36.5.
      box_between(netz, {x - 1.8f, 26.3f, z + 0.32f * o}, {x + 1.8f, 27.8f, z + 0.36f * o}, mat::M_LEUCHTE);
    }
  }
}

void add_pit_lane_and_building(Netz& netz) {
  add_axis_box(netz, {-200, 0, 8.0f}, {200, 1.05f, 8.6f}, mat::M_BETON);
  // The uv is world x and world z minus 6, so the texture runs in metres.
  add_quad(netz, {-200, 0.002f, 24}, {200, 0.002f, 24}, {200, 0.002f, 8.6f}, {-200, 0.002f, 8.6f}, mat::M_BOXENGASSE,
           {Vec2{-200, 18}, Vec2{200, 18}, Vec2{200, 2.6f}, Vec2{-200, 2.6f}});
  // Garages every 12 m from -150 to 138. Each has a 1 m wall and an 11 m bay.
  for (float x0 = -150; x0 < 150; x0 += 12) {
    const float x1 = x0 + 1, x2 = x0 + 12;
    add_axis_box(netz, {x0, 0, 26}, {x1, 5, 42}, mat::M_FASSADE);
    // The floor, wound to face up; each corner keeps its uv.
    add_quad(netz, {x1, 0.01f, 26}, {x1, 0.01f, 41}, {x2, 0.01f, 41}, {x2, 0.01f, 26}, mat::M_GARAGENBODEN,
             {Vec2{0, 0}, Vec2{0, 15}, Vec2{11, 15}, Vec2{11, 0}});
    add_quad(netz, {x2, 0, 41}, {x1, 0, 41}, {x1, 5, 41}, {x2, 5, 41}, mat::M_GARAGE, uv_rect(11, 5));
    // Every corner gets uv (0, 0).
    add_quad(netz, {x1, 5, 26}, {x2, 5, 26}, {x2, 5, 42}, {x1, 5, 42}, mat::M_GARAGE, uv_rect(0, 0));
    // Three light strips per garage ceiling, 4 m apart.
    for (int l = 0; l < 3; ++l) {
      const float lf = static_cast<float>(l);
      add_axis_box(netz, {x0 + 3, 4.85f, 29 + 4 * lf}, {x0 + 10, 4.95f, 29.4f + 4 * lf}, mat::M_LEUCHTE);
    }
  }
  // Closes the last bay at x 150.
  add_axis_box(netz, {150, 0, 26}, {151, 5, 42}, mat::M_FASSADE);
  // The upper storey spans all the garages, and the orange strip is set 0.05 m forward of its
  // face.
  add_axis_box(netz, {-150, 5, 25}, {151, 9.5f, 42}, mat::M_FASSADE);
  add_axis_box(netz, {-150, 5, 24.95f}, {151, 5.35f, 25.02f}, mat::M_ORANGE);
  add_axis_box(netz, {-151, 9.5f, 24}, {152, 10, 42.5f}, mat::M_DACH);
}

void add_balcony_and_podium(const TrackLayout& track, Netz& netz) {
  // Every part is placed relative to the podium anchor.
  const Vec3 A = track.podium_anchor;
  auto box = [&](Vec3 lo, Vec3 hi, std::uint32_t material) { add_axis_box(netz, A + lo, A + hi, material); };
  box({-7, -0.5f, -3.5f}, {7, 0, 3.0f}, mat::M_STAHL);
  // The legs run from world ground (-A.y) up to the underside of the slab.
  box({-6.6f, -A.y, -3.3f}, {-6.2f, -0.5f, -2.9f}, mat::M_STAHL);
  box({6.2f, -A.y, -3.3f}, {6.6f, -0.5f, -2.9f}, mat::M_STAHL);
  // Fifteen balusters along the front, 1 m apart.
  for (int i = -7; i <= 7; ++i) {
    const float x = static_cast<float>(i);
    box({x - 0.025f, 0, -3.45f}, {x + 0.025f, 1.0f, -3.4f}, mat::M_STAHL);
  }
  add_cylinder(netz, A + Vec3{-7, 1.0f, -3.42f}, A + Vec3{7, 1.0f, -3.42f}, 0.03f, 8, mat::M_STAHL, true);
  add_cylinder(netz, A + Vec3{-7, 0.5f, -3.42f}, A + Vec3{7, 0.5f, -3.42f}, 0.015f, 6, mat::M_STAHL, true);
  for (const float side : {-7.0f, 7.0f}) {
    add_cylinder(netz, A + Vec3{side, 1.0f, -3.42f}, A + Vec3{side, 1.0f, 2.6f}, 0.03f, 8, mat::M_STAHL, true);
    // Seven posts per side, 1 m apart from z -3.42 to 2.58.
    for (int k = 0; k < 7; ++k) {
      const float z = -3.42f + static_cast<float>(k);
      box({side - 0.025f, 0, z - 0.025f}, {side + 0.025f, 1.0f, z + 0.025f}, mat::M_STAHL);
    }
  }
  // Three blocks of different heights: 1.2 m in the centre, 0.8 m at -x and 0.55 m at +x.
  box({-1.2f, 0, -1.2f}, {1.2f, 1.2f, 1.2f}, mat::M_PODIUM);
  box({-3.8f, 0, -1.2f}, {-1.25f, 0.8f, 1.2f}, mat::M_PODIUM);
  box({1.25f, 0, -1.2f}, {3.8f, 0.55f, 1.2f}, mat::M_PODIUM);
  box({-7, 0, 2.6f}, {7, 3.6f, 3.0f}, mat::M_BLAU);
  box({-7, 1.1f, 2.55f}, {7, 1.4f, 2.6f}, mat::M_ORANGE);
  box({-7, 3.6f, 2.4f}, {7, 3.9f, 3.0f}, mat::M_ORANGE);
  // Six lamps, 2.2 m apart, under the back wall's orange top.
  for (const float xc : {-5.5f, -3.3f, -1.1f, 1.1f, 3.3f, 5.5f})
    box({xc - 0.3f, 3.1f, 2.0f}, {xc + 0.3f, 3.5f, 2.4f}, mat::M_LEUCHTE);
}

}  // namespace quorvalen
