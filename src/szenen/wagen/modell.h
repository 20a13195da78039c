// The racing car as the scenes use it: nine rigid parts (body, four wheels, four brake
// callipers), their materials, marker points, expanded vertices, part-relative indices and
// the two paint textures. Read from data/wagen.bin and finished by the world build.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "netz/netz.h"
#include "netz/vec3.h"

namespace quorvalen {

// How the car shader treats a material.
namespace rolle {
inline constexpr std::uint32_t R_FLAECHE = 0;           // ordinary surface
inline constexpr std::uint32_t R_REIFEN = 1;            // tyre rubber
inline constexpr std::uint32_t R_GLAS = 2;              // window glass
inline constexpr std::uint32_t R_SCHEINWERFERGLAS = 3;  // headlight cover, drawn blended
inline constexpr std::uint32_t R_SPIEGEL = 5;           // mirror glass
inline constexpr std::uint32_t R_ABBLEND = 10;          // low beam
inline constexpr std::uint32_t R_TAGFAHR = 11;          // daytime running light
inline constexpr std::uint32_t R_RUECK = 12;            // tail light
inline constexpr std::uint32_t R_BREMS = 13;            // brake light
inline constexpr std::uint32_t R_REGEN = 14;            // rain light
}  // namespace rolle

// Part numbers in their fixed order.
namespace wagen_teil {
inline constexpr std::uint32_t AUFBAU = 0;
inline constexpr std::uint32_t RAD_VORN_RECHTS = 1;  // front, +x side
inline constexpr std::uint32_t RAD_VORN_LINKS = 2;   // front, -x side
inline constexpr std::uint32_t RAD_HINTEN_RECHTS = 3;
inline constexpr std::uint32_t RAD_HINTEN_LINKS = 4;
inline constexpr std::uint32_t ERSTER_SATTEL = 5;  // callipers of wheels 1 to 4: parts 5 to 8
inline constexpr std::uint32_t ANZAHL = 9;
}  // namespace wagen_teil

struct WagenTeil {
  Vec3 drehpunkt;   // the part's origin in car coordinates (y up, the car faces +z)
  Vec3 kasten_min;  // the part's box, relative to drehpunkt
  Vec3 kasten_max;
  std::uint32_t erste_ecke = 0;
  std::uint32_t ecken = 0;
  std::uint32_t erster_index = 0;
  std::uint32_t indizes = 0;
};

struct WagenMaterial {
  std::array<float, 4> farbe{};  // linear RGBA
  float metallisch = 0;
  float rauheit = 0;
  Vec3 leuchten;             // emitted light, linear RGB
  std::int32_t textur = -1;  // -1 none, 0 "lack", 1 "fluegel"
  std::uint32_t rolle = rolle::R_FLAECHE;
};

struct WagenAnker {
  Vec3 ort;
  Vec3 richtung;
  std::uint32_t art = 0;  // 0 front corners, 1 tail
};

struct WagenTextur {
  std::uint32_t breite = 0;
  std::uint32_t hoehe = 0;
  std::vector<std::uint8_t> pixel;  // RGBA8, sRGB colour, rows from the top
};

struct WagenModell {
  std::vector<WagenTeil> teile;
  std::vector<WagenMaterial> materialien;
  std::vector<WagenAnker> anker;
  std::vector<WagenEcke> ecken;
  std::vector<std::uint32_t> indizes;  // relative to the first vertex of their part
  std::vector<WagenTextur> texturen;
};

// A wheel part's radius: the larger of its box's top and the negated bottom.
inline float wheel_radius(const WagenTeil& rad) {
  return rad.kasten_max.y > -rad.kasten_min.y ? rad.kasten_max.y : -rad.kasten_min.y;
}

}  // namespace quorvalen
