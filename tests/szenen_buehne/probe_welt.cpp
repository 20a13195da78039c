/*
 * Builds the small probe world for the GPU stage tests. The track is three flat quads: grass
 * ground, an asphalt strip and a finish line. The car is one body part, four wheels and four
 * calipers, with four materials and two plain textures. add_part appends each Netz into the
 * model's shared vertex and index arrays and records that part's ranges and bounding box.
 */
#include "probe_welt.h"

namespace quorvalen {
namespace {

// Appends a Netz as one car part, its vertices relative to the part's pivot.
void add_part(WagenModell& wagen, const Netz& netz, Vec3 drehpunkt) {
  WagenTeil teil;
  teil.drehpunkt = drehpunkt;
  // Offsets are read before appending, so they point at this part's first vertex and first index.
  teil.erste_ecke = static_cast<std::uint32_t>(wagen.ecken.size());
  teil.ecken = static_cast<std::uint32_t>(netz.ecken.size());
  teil.erster_index = static_cast<std::uint32_t>(wagen.indizes.size());
  teil.indizes = static_cast<std::uint32_t>(netz.indizes.size());
  // The box starts inverted at ±1e9 so that the first vertex sets it. An empty Netz leaves it
  // inverted.
  teil.kasten_min = {1e9f, 1e9f, 1e9f};
  teil.kasten_max = {-1e9f, -1e9f, -1e9f};
  for (const Ecke& e : netz.ecken) {
    wagen.ecken.push_back(WagenEcke{e.ort, e.normale, e.uv, e.material});
    teil.kasten_min = {std::min(teil.kasten_min.x, e.ort.x), std::min(teil.kasten_min.y, e.ort.y),
                       std::min(teil.kasten_min.z, e.ort.z)};
    teil.kasten_max = {std::max(teil.kasten_max.x, e.ort.x), std::max(teil.kasten_max.y, e.ort.y),
                       std::max(teil.kasten_max.z, e.ort.z)};
  }
  // Indices are copied unchanged, so they stay relative to the part's own vertices, which begin at
  // erste_ecke.
  wagen.indizes.insert(wagen.indizes.end(), netz.indizes.begin(), netz.indizes.end());
  wagen.teile.push_back(teil);
}

WagenTextur plain_texture(std::uint32_t seite, std::uint8_t grau) {
  // Every byte, alpha included, is set to grau: seite·seite·4 bytes in all.
  return WagenTextur{seite, seite, std::vector<std::uint8_t>(std::size_t{seite} * seite * 4, grau)};
}

}  // namespace

Netz make_probe_track() {
  Netz netz;
  const std::array<Vec2, 4> uv{Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
  // The ground lies 1 cm below the asphalt and the finish line sits 5 mm above it, so the three
  // layers never share a depth.
  add_quad(netz, {-200, -0.01f, 200}, {200, -0.01f, 200}, {200, -0.01f, -200}, {-200, -0.01f, -200}, mat::M_GRAS, uv);
  add_quad(netz, {-100, 0, 6}, {100, 0, 6}, {100, 0, -6}, {-100, 0, -6}, mat::M_ASPHALT,
           {Vec2{-100, 6}, Vec2{100, 6}, Vec2{100, -6}, Vec2{-100, -6}});
  add_quad(netz, {-0.6f, 0.005f, 6}, {0.6f, 0.005f, 6}, {0.6f, 0.005f, -6}, {-0.6f, 0.005f, -6}, mat::M_ZIELLINIE,
           {Vec2{0, 0}, Vec2{1.2f, 0}, Vec2{1.2f, 12}, Vec2{0, 12}});
  return netz;
}

WagenModell make_probe_car() {
  WagenModell wagen;
  wagen.materialien = {
      WagenMaterial{{0.8f, 0.02f, 0.02f, 1}, 0.1f, 0.4f, {}, -1, rolle::R_FLAECHE},
      WagenMaterial{{0.03f, 0.03f, 0.03f, 1}, 0, 0.9f, {}, -1, rolle::R_REIFEN},
      WagenMaterial{{0.5f, 0.5f, 0.5f, 1}, 0.8f, 0.3f, {}, -1, rolle::R_FLAECHE},
      WagenMaterial{{0.9f, 0.9f, 0.9f, 1}, 0, 0.05f, {}, -1, rolle::R_SCHEINWERFERGLAS},
  };
  Netz aufbau;
  const std::array<Vec2, 4> uv{};
  // The glass quads sit at z = 2.21, 1 cm in front of the body box's face at 2.2, so they do not
  // share its depth.
  add_quad(aufbau, {0.4f, 0.6f, 2.21f}, {0.8f, 0.6f, 2.21f}, {0.8f, 0.8f, 2.21f}, {0.4f, 0.8f, 2.21f}, PROBE_GLAS, uv);
  add_axis_box(aufbau, {-0.9f, 0.2f, -2.2f}, {0.9f, 1.1f, 2.2f}, PROBE_LACK);
  add_quad(aufbau, {-0.8f, 0.6f, 2.21f}, {-0.4f, 0.6f, 2.21f}, {-0.4f, 0.8f, 2.21f}, {-0.8f, 0.8f, 2.21f}, PROBE_GLAS,
           uv);
  // The pivot is the origin, so body vertices stay in car space.
  add_part(wagen, aufbau, {0, 0, 0});
  const Vec3 naben[4] = {{0.95f, 0.33f, 1.5f}, {-0.95f, 0.33f, 1.5f}, {0.95f, 0.35f, -1.4f}, {-0.95f, 0.35f, -1.4f}};
  for (int k = 0; k < 4; ++k) {
    Netz rad;
    // The cylinder runs along x around the origin, with radius 0.33 for the two front wheels (k <
    // 2) and 0.35 for the rear ones. add_part places it at its hub.
    add_cylinder(rad, {-0.15f, 0, 0}, {0.15f, 0, 0}, k < 2 ? 0.33f : 0.35f, 16, PROBE_REIFEN, true);
    add_part(wagen, rad, naben[k]);
  }
  for (int k = 0; k < 4; ++k) {
    Netz sattel;
    // The caliper box sits 0.05 to 0.2 above the hub and shares the wheel's pivot.
    add_axis_box(sattel, {-0.05f, 0.05f, -0.1f}, {0.05f, 0.2f, 0.1f}, PROBE_SATTEL);
    add_part(wagen, sattel, naben[k]);
  }
  // Two 64×64 textures, one light grey and one dark grey.
  wagen.texturen = {plain_texture(64, 200), plain_texture(64, 30)};
  return wagen;
}

}  // namespace quorvalen
