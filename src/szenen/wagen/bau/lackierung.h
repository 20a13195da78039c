// The car's two paint textures as palette pictures: "lack", the livery of the body, and
// "fluegel", the wing with the logo.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen::wagenbau {

// An RGBA8 picture, rows from the top, colour channels sRGB-encoded.
struct Bild {
  int breite = 0;
  int hoehe = 0;
  std::vector<std::uint8_t> rgba;
};

// A picture reduced to a palette of 256 entries, exactly `farben` of them used.
struct Palettenbild {
  std::uint32_t breite = 0;
  std::uint32_t hoehe = 0;
  std::array<std::uint8_t, 768> palette{};
  std::vector<std::uint8_t> indizes;
};

Ergebnis<Palettenbild> paint_livery(const Bild& logo);
Ergebnis<Palettenbild> paint_wing(const Bild& logo);

}  // namespace quorvalen::wagenbau
