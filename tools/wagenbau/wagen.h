// The whole car file, made from code: body, wheels, callipers, materials, anchors, textures.
#pragma once

#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"
#include "wagenbau/lackierung.h"

namespace quorvalen::wagenbau {

// The bytes of data/wagen.bin; the same logo gives the same bytes.
Ergebnis<std::vector<std::uint8_t>> build_car_file(const PngBild& logo);

}  // namespace quorvalen::wagenbau
