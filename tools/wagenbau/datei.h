// Packs the generated car into the car file: quantised vertices, octahedral normals, palette
// textures, the body deflated into a zlib stream behind the 12-byte header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "netz/netz.h"
#include "plattform/ergebnis.h"
#include "wagenbau/lackierung.h"
#include "wagenbau/masse.h"

namespace quorvalen::wagenbau {

struct Bauteil {
  Teilmass mass;  // pivot and box; counts follow from the mesh
  Netz netz;      // part coordinates; indices relative to the part
};

// The inflated body in the file's layout.
std::vector<std::uint8_t> pack_body(const std::vector<Bauteil>& teile, const std::vector<WagenMaterial>& materialien,
                                    const std::vector<WagenAnker>& anker, const std::vector<Palettenbild>& texturen);

// Header and zlib stream at the strongest level.
Ergebnis<std::vector<std::uint8_t>> pack_file(const std::vector<std::uint8_t>& body);

// Two signed octahedral coordinates of a unit normal.
std::array<std::int16_t, 2> encode_octahedral_normal(Vec3 n);

}  // namespace quorvalen::wagenbau
