// The two corrections the car model gets after reading: true cylindrical tyre treads, and
// the wheels' red details and the mirror glass given materials of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "szenen/wagen/modell.h"

namespace quorvalen {

// Moves the tread vertices of one wheel (role R_REIFEN, within 12 mm of the largest tread
// radius and 135 mm of the middle) out onto that radius, with radial normals in the middle.
void true_tyre_tread(std::uint32_t erste_ecke, std::uint32_t ecken, const std::vector<WagenMaterial>& materialien,
                     std::vector<WagenEcke>& ecken_liste);

// Appends a near-black satin and a mirror material; red details of the wheels become the
// former, the side mirrors' glass the latter, set 6 mm back into their housings.
void adjust_car_materials(const std::vector<WagenTeil>& teile, std::vector<WagenMaterial>& materialien,
                          std::vector<WagenEcke>& ecken);

}  // namespace quorvalen
