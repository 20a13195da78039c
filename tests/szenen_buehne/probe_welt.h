// A small world for stage tests: a box car with the real part layout and a few quads of track.
#pragma once

#include "netz/netz.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

inline constexpr std::uint32_t PROBE_LACK = 0;  // body paint, plain red
inline constexpr std::uint32_t PROBE_REIFEN = 1;
inline constexpr std::uint32_t PROBE_SATTEL = 2;
inline constexpr std::uint32_t PROBE_GLAS = 3;  // headlight glass

// Grass, a strip of asphalt along x with a finish line at x = 0.
Netz make_probe_track();

// Nine parts: a red box body with two headlight quads at its front (+z), four cylinder wheels
// of radius 0.33 (front) and 0.35 (rear), four calliper boxes.
WagenModell make_probe_car();

}  // namespace quorvalen
