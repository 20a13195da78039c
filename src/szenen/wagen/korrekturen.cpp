/*
 * Applies two geometric corrections to a read car model. One pushes a wheel's tread vertices out
 * onto a single cylinder radius. The other appends two materials and reassigns certain wheel and
 * mirror-glass vertices to them. Both work only on vertex ranges that the caller passes in or that
 * the parts name.
 */
#include "szenen/wagen/korrekturen.h"

#include <cmath>

namespace quorvalen {

namespace {

// A material index outside the list counts as having no role, instead of being read out of bounds.
bool has_role(const std::vector<WagenMaterial>& materialien, std::uint32_t material, std::uint32_t rolle) {
  return material < materialien.size() && materialien[material].rolle == rolle;
}

}  // namespace

void true_tyre_tread(std::uint32_t erste_ecke, std::uint32_t ecken, const std::vector<WagenMaterial>& materialien,
                     std::vector<WagenEcke>& liste) {
  // The first pass takes r as the largest distance from the x axis among tyre vertices whose
  // normal is mostly radial (|x| below 0.3), which excludes the sidewalls.
  float r = 0;
  for (std::uint32_t k = erste_ecke; k < erste_ecke + ecken; ++k) {
    const WagenEcke& e = liste[k];
    if (has_role(materialien, e.material, rolle::R_REIFEN) && std::fabs(e.normale.x) < 0.3f) {
      r = std::max(r, std::sqrt(e.ort.y * e.ort.y + e.ort.z * e.ort.z));
    }
  }
  // Without any tread vertex, r stays 0 and nothing moves.
  if (!(r > 0)) return;
  for (std::uint32_t k = erste_ecke; k < erste_ecke + ecken; ++k) {
    WagenEcke& e = liste[k];
    if (!has_role(materialien, e.material, rolle::R_REIFEN)) continue;
    const float f = std::sqrt(e.ort.y * e.ort.y + e.ort.z * e.ort.z);
    // The check skips vertices on the axis (no division by zero), those 12 mm or more inside r,
    // and those 135 mm or more off-centre.
    if (f < 1e-6f || f <= r - 0.012f || std::fabs(e.ort.x) >= 0.135f) continue;
    // Vertices within 1.5 mm of r stay where they are. For example, with r = 0.33 a vertex at
    // 0.325 is scaled by 0.33 / 0.325 onto 0.33, while one at 0.3295 stays.
    if (f < r - 0.0015f) {
      e.ort.y *= r / f;
      e.ort.z *= r / f;
    }
    // Only the middle band within 105 mm gets exact radial normals; the shoulders keep theirs.
    if (std::fabs(e.ort.x) < 0.105f) {
      const float radial = std::sqrt(e.ort.y * e.ort.y + e.ort.z * e.ort.z);
      e.normale = {0, e.ort.y / radial, e.ort.z / radial};
    }
  }
}

void adjust_car_materials(const std::vector<WagenTeil>& teile, std::vector<WagenMaterial>& materialien,
                          std::vector<WagenEcke>& ecken) {
  // n is the index of the first appended material: satin is n and mirror is n + 1. It is taken
  // before push_back so that the check below skips vertices whose index was not valid before the
  // append.
  const auto n = static_cast<std::uint32_t>(materialien.size());
  materialien.push_back({{0.018f, 0.018f, 0.02f, 1}, 0.3f, 0.42f, {0, 0, 0}, -1, rolle::R_FLAECHE});
  materialien.push_back({{0.94f, 0.95f, 0.97f, 1}, 1, 0.03f, {0, 0, 0}, -1, rolle::R_SPIEGEL});
  // Only parts 1 to 4 (the wheels) are visited, and never past the end of the part list.
  for (std::uint32_t p = wagen_teil::RAD_VORN_RECHTS; p <= wagen_teil::RAD_HINTEN_LINKS && p < teile.size(); ++p) {
    for (std::uint32_t k = teile[p].erste_ecke; k < teile[p].erste_ecke + teile[p].ecken; ++k) {
      WagenEcke& e = ecken[k];
      if (e.material >= n) continue;
      const WagenMaterial& m = materialien[e.material];
      // A plain surface counts as red when R is above 0.3 and G and B are both below 0.06.
      if (m.rolle == rolle::R_FLAECHE && m.farbe[0] > 0.3f && m.farbe[1] < 0.06f && m.farbe[2] < 0.06f) e.material = n;
    }
  }
  // Without parts there is no body part to index.
  if (teile.empty()) return;
  const WagenTeil& body = teile[wagen_teil::AUFBAU];
  for (std::uint32_t k = body.erste_ecke; k < body.erste_ecke + body.ecken; ++k) {
    WagenEcke& e = ecken[k];
    // The box selects glass far to the sides (|x| over 0.9), 0.75 to 1.15 high and z from 0.2 to
    // 1.0, where the side mirrors sit.
    if (std::fabs(e.ort.x) > 0.9f && e.ort.y > 0.75f && e.ort.y < 1.15f && e.ort.z > 0.2f && e.ort.z < 1.0f &&
        has_role(materialien, e.material, rolle::R_GLAS)) {
      e.material = n + 1;
      // Moving the vertex towards -z sets it 6 mm back.
      e.ort.z -= 0.006f;
    }
  }
}

}  // namespace quorvalen
