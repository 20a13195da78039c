/*
 * Builds the crew's equipment as meshes, most of them fixed once and built in the item's own
 * frame, while the fuel hose is rebuilt into a kept mesh. placement_from_direction turns a
 * position and a pointing direction into the matrix that places these parts; resting_hose_end uses
 * it with the nozzle's resting point.
 */
#include "szenen/boxenstopp/boxenstopp_geraet.h"

#include <utility>

namespace quorvalen {
namespace {

using namespace mat;

constexpr Vec3 AUSLEGER_ENDE{23.0f, 4.55f, 19.5f};  // where the hose leaves the boom
constexpr std::uint32_t SCHLAUCH_STUECKE = 24;

}  // namespace

Mat4 placement_from_direction(Vec3 ort, Vec3 vorn, Vec3 oben) {
  const Vec3 f = normalize_or(vorn, {0, 1, 0});
  // Right, up and forward form a right-handed frame written as four columns with the position
  // last. vorn (0,0,1) with oben (0,1,0) gives r = (1,0,0) and u = (0,1,0), the plain rotation.
  Vec3 r = cross(oben, f);
  // If oben is parallel to vorn, the cross product vanishes, so world x serves instead.
  if (length(r) < 1e-4f) r = cross(Vec3{1, 0, 0}, f);
  r = normalize_or(r, {0, 1, 0});
  const Vec3 u = cross(f, r);
  return {r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, ort.x, ort.y, ort.z, 1};
}

void build_hose_mesh(Netz& netz, Vec3 ende) {
  // Refilled in place: a mesh kept from frame to frame keeps its lists' room.
  netz.ecken.clear();
  netz.indizes.clear();
  Vec3 vorher = AUSLEGER_ENDE;
  float laenge = 0;
  for (std::uint32_t k = 1; k <= SCHLAUCH_STUECKE; ++k) {
    const float u = static_cast<float>(k) / SCHLAUCH_STUECKE;
    // Straight from the boom's end to `ende`, dropped by 4.8 u(1 - u), which is 1.2 m at the
    // middle. k starts at 1 because the first piece begins at the boom's end.
    const Vec3 p{AUSLEGER_ENDE.x + u * (ende.x - AUSLEGER_ENDE.x),
                 AUSLEGER_ENDE.y + u * (ende.y - AUSLEGER_ENDE.y) - 4.8f * u * (1 - u),
                 AUSLEGER_ENDE.z + u * (ende.z - AUSLEGER_ENDE.z)};
    const std::size_t erste = netz.ecken.size();
    add_cylinder(netz, vorher, p, 0.045f, 8, M_SCHLAUCH, false);
    // The cylinder's rings carry 0 and the piece's length; continue the count along the hose.
    for (std::size_t i = erste; i < netz.ecken.size(); ++i) netz.ecken[i].uv.y += laenge;
    // The accumulated length offsets the next piece's uv.y, so the marks run on without a jump.
    laenge += distance(vorher, p);
    vorher = p;
  }
}

Vec3 resting_hose_end() {
  // This uses the same point and direction as the fuel man's nozzle before and after fueling.
  return transform_point(placement_from_direction({23.91f, 0.98f, 17.82f}, TANKKOPF_RICHTUNG, {0, 1, 0}),
                         SCHLAUCH_ANSATZ);
}

Netz build_pit_equipment() {
  Netz n;
  add_axis_box(n, {19.0f, 0.0f, 24.7f}, {20.0f, 2.2f, 25.7f}, M_STAHL);  // fuel rig
  add_axis_box(n, {19.05f, 2.2f, 24.75f}, {19.95f, 2.3f, 25.65f}, M_ORANGE);
  add_cylinder(n, {19.5f, 2.3f, 25.2f}, {19.5f, 4.6f, 25.2f}, 0.12f, 10, M_STAHL, false);  // mast
  // The boom ends at AUSLEGER_ENDE's x and z, where the hose starts.
  add_cylinder(n, {19.5f, 4.6f, 25.2f}, {23.0f, 4.6f, 19.5f}, 0.09f, 10, M_STAHL, false);  // boom
  for (const float x : {27.4f, 28.3f}) {
    // Two stacks of four tyres with 1 cm gaps.
    for (const auto& [y0, y1] : {std::pair{0.03f, 0.33f}, {0.34f, 0.64f}, {0.65f, 0.95f}, {0.96f, 1.26f}})
      add_cylinder(n, {x, y0, 24.6f}, {x, y1, 24.6f}, 0.33f, 18, M_SCHWARZ, true);
  }
  add_axis_box(n, {16.8f, 0.0f, 24.4f}, {17.9f, 0.95f, 25.1f}, M_BLAU);  // tool cart
  add_axis_box(n, {16.8f, 0.95f, 24.4f}, {17.9f, 1.0f, 25.1f}, M_STAHL);
  return n;
}

Netz build_wheel_gun() {
  Netz n;
  add_cylinder(n, {0, 0.075f, -0.08f}, {0, 0.075f, 0.2f}, 0.042f, 12, M_SCHWARZ, true);
  add_cylinder(n, {0, 0.075f, 0.02f}, {0, 0.075f, 0.07f}, 0.045f, 12, M_ORANGE, false);
  add_cylinder(n, {0, 0.075f, 0.2f}, {0, 0.075f, 0.3f}, 0.026f, 10, M_STAHL, true);
  add_axis_box(n, {-0.018f, -0.07f, -0.035f}, {0.018f, 0.05f, 0.03f}, M_SCHWARZ);     // grip
  add_cylinder(n, {0, -0.07f, 0}, {0, -0.22f, -0.07f}, 0.012f, 6, M_SCHWARZ, false);  // air line
  return n;
}

Netz build_lollipop_pole() {
  Netz n;
  add_cylinder(n, {0, -0.12f, 0}, {0, 1.72f, 0}, 0.016f, 8, M_STAHL, true);
  return n;
}

Netz build_lollipop_sign() {
  Netz n;
  add_cylinder(n, {0, 0, -0.012f}, {0, 0, 0.012f}, 0.24f, 24, M_ORANGE, true);
  add_cylinder(n, {0, 0, 0.012f}, {0, 0, 0.016f}, 0.16f, 24, M_BLAU, true);
  add_cylinder(n, {0, 0, -0.016f}, {0, 0, -0.012f}, 0.16f, 24, M_BLAU, true);
  return n;
}

Netz build_fuel_nozzle() {
  Netz n;
  add_cylinder(n, {0, 0, -0.26f}, {0, 0, 0}, 0.05f, 12, M_STAHL, true);
  add_cylinder(n, {0, 0, -0.2f}, {0, 0, -0.12f}, 0.056f, 12, M_ORANGE, false);
  add_axis_box(n, {-0.02f, 0.05f, -0.22f}, {0.02f, 0.09f, -0.06f}, M_SCHWARZ);
  return n;
}

}  // namespace quorvalen
