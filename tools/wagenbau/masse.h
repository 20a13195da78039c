// The car's fixed numbers: parts with pivots, boxes and counts, materials, anchors and
// texture sizes. Geometry is built to fit them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "szenen/wagen/modell.h"

namespace quorvalen::wagenbau {

// Car material numbers as the body and wheels use them.
namespace stoff {
inline constexpr std::uint32_t LACK = 0;          // livery, texture "lack"
inline constexpr std::uint32_t KUNSTSTOFF = 1;    // dark matt plastic
inline constexpr std::uint32_t SATIN = 2;         // black satin
inline constexpr std::uint32_t SCHEIBE = 3;       // window glass
inline constexpr std::uint32_t LEUCHTENGLAS = 4;  // headlight cover
inline constexpr std::uint32_t FLUEGEL = 5;       // wing, texture "fluegel"
inline constexpr std::uint32_t DUNKELGRAU = 6;
inline constexpr std::uint32_t ORANGE = 7;
inline constexpr std::uint32_t GUMMI = 8;  // black rubber trim
inline constexpr std::uint32_t METALL = 9;
inline constexpr std::uint32_t CHROM = 10;
inline constexpr std::uint32_t SCHWARZ = 11;  // vents and grilles
inline constexpr std::uint32_t ROT = 12;      // callipers and red details
inline constexpr std::uint32_t BLAU = 13;
inline constexpr std::uint32_t BREMSLICHT = 14;
inline constexpr std::uint32_t RUECKGLAS = 15;  // dark red lens housing
inline constexpr std::uint32_t RUECKLICHT = 16;
inline constexpr std::uint32_t REGENLICHT = 17;
inline constexpr std::uint32_t ABBLENDLICHT = 18;
inline constexpr std::uint32_t TAGFAHRLICHT = 19;
inline constexpr std::uint32_t REIFEN = 20;
inline constexpr std::uint32_t FELGE = 21;
inline constexpr std::uint32_t FELGE_HELL = 22;  // brake disc and centre lock
}  // namespace stoff

struct Teilmass {
  Vec3 drehpunkt;
  Vec3 kasten_min;
  Vec3 kasten_max;
  std::uint32_t ecken = 0;
  std::uint32_t indizes = 0;
};

// Body and wheels; the callipers' boxes follow from their geometry.
const std::array<Teilmass, 5>& body_and_wheel_measures();
inline constexpr std::uint32_t CALLIPER_VERTICES = 78;
inline constexpr std::uint32_t CALLIPER_INDICES = 204;

const std::vector<WagenMaterial>& car_materials();
const std::vector<WagenAnker>& car_anchors();

inline constexpr std::uint32_t LACK_SIZE = 4096;
inline constexpr std::uint32_t FLUEGEL_SIZE = 2048;
inline constexpr int LACK_COLOURS = 253;
inline constexpr int FLUEGEL_COLOURS = 254;

// The wing texture's logo field (pixels), stored upside down.
inline constexpr int LOGO_FIELD_X = 605;
inline constexpr int LOGO_FIELD_Y = 23;
inline constexpr int LOGO_FIELD_W = 832;
inline constexpr int LOGO_FIELD_H = 416;

}  // namespace quorvalen::wagenbau
