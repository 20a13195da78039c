// The pit-stop car's whole drive, worked out once when the scene is built: braking into the
// box with first the front and then the rear wheels locked, standing, and pulling away with
// spinning rear wheels. A frame only interpolates two rows of the table. The tyre smoke puffs
// of the locked and the spinning wheels come from the same table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "netz/vec3.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/effekte/reifenqualm.h"

namespace quorvalen {

struct WagenModell;

inline constexpr float T_VORNE = 2.719689f;         // the front wheels lock
inline constexpr float T_HINTEN = 3.10543f;         // the rear wheels lock
inline constexpr float T_HALT = 3.940699f;          // the car stands in its box
inline constexpr float T_ABFAHRT = 10.6f;           // the rear wheels start spinning
inline constexpr float BOX_Z = 16.6f;               // the car's centre line
inline constexpr float BOX_WEG = 24.0f;             // where the car stands
inline constexpr std::size_t FAHRT_ZEILEN = 16001;  // from -0.5 s to 15.5 s in ms steps

struct Fahrtzeile {
  std::array<float, RAEDER> raeder{};  // spin angles, rad
  float weg = 0;                       // position along the pit lane, m
  float tempo = 0;                     // m/s
  float beschleunigung = 0;            // m/s²
  float nicken = 0;                    // body pitch, rad
  float schlupf = 0;                   // rear wheels' surface speed beyond rolling, m/s
};
static_assert(sizeof(Fahrtzeile) == 36);

struct Fahrt {
  std::vector<Fahrtzeile> zeilen;        // row i at t = i x 0.001 - 0.5 s
  std::array<Vec3, RAEDER> radmitten{};  // wheel pivots, car frame
  std::array<float, RAEDER> radien{};
  std::array<float, RAEDER> innen{};   // pivot to the tyre's inner face
  std::array<float, RAEDER> aussen{};  // pivot to the tyre's outer face
  std::array<float, RAEDER> breiten{};
  std::array<Flachstelle, RAEDER> platten{};  // flat spots the locked wheels ground into the old tyres
};

// The table and the wheel facts from car parts 1 to 4 (a model without them ends the program).
Fahrt build_pit_drive(const WagenModell& wagen);

// The state at t, linear between two rows; the ends of the table hold outside it.
Fahrtzeile sample_keyframes(const std::vector<Fahrtzeile>& zeilen, float t);

// The puffs of the locked wheels while the car brakes and of the spinning rear wheels while
// it pulls away, in birth order per wheel; at most `hoechstens`.
std::vector<Woelkchen> build_pit_puffs(const Fahrt& fahrt, std::size_t hoechstens);

}  // namespace quorvalen
