// The car's two paint textures as palette pictures: "lack", the livery of the body, and
// "fluegel", the wing with the logo.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"
#include "ui/leinwand/leinwand.h"

namespace quorvalen::wagenbau {

// A picture reduced to a palette of 256 entries, exactly `farben` of them used.
struct Palettenbild {
  std::uint32_t breite = 0;
  std::uint32_t hoehe = 0;
  std::array<std::uint8_t, 768> palette{};
  std::vector<std::uint8_t> indizes;
};

// The logo is an RGBA8 picture trimmed to its content; it is placed into its fields with its
// aspect ratio kept.
Ergebnis<Palettenbild> paint_livery(const PngBild& logo);
Ergebnis<Palettenbild> paint_wing(const PngBild& logo);

}  // namespace quorvalen::wagenbau
