// Median-cut reduction of a true-colour picture to a palette whose every entry is used.
#pragma once

#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"
#include "wagenbau/lackierung.h"

namespace quorvalen::wagenbau {

// Pixels as 0xRRGGBB words, rows from the top. Fails when the picture has fewer distinct
// colours than asked for.
Ergebnis<Palettenbild> reduce_to_palette(std::uint32_t breite, std::uint32_t hoehe,
                                         const std::vector<std::uint32_t>& rgb, int farben);

}  // namespace quorvalen::wagenbau
