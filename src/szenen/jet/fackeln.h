// The flares: eight pairs thrown out under the jet's tail during the pull-up, each braked by
// the air and falling in an arc. Their launch data follow from the flight path and are fixed
// when the scene is built; where a flare is at any time is a closed-form function of them.
#pragma once

#include <array>
#include <cstddef>

#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

inline constexpr std::size_t FACKELN = 16;
inline constexpr float FACKEL_BREMSE = 0.9f;  // linear drag, 1/s
inline constexpr float FACKEL_RAUCHQUADS = 128;

struct Fackel {
  Vec4f start;  // launch point, launch time
  Vec4f v0;     // start velocity, burn time
};
static_assert(sizeof(Fackel) == 32);

struct Fackeln {
  Vec4f zeit;  // t, flares, smoke quads per flare, drag
  Vec4f wind;
  std::array<Fackel, FACKELN> fackel;
};
static_assert(sizeof(Fackeln) == 544);

std::array<Fackel, FACKELN> launch_flares();

// Where the flare is `alter` seconds after its launch, with drag k.
Vec3 flare_position(const Fackel& f, float alter, float k = FACKEL_BREMSE);

// How strongly a flare burns as a lamp at its age: fades in over 0.05 s, out over the last
// 0.55 s of its burn time; 0 outside.
float flare_lamp_weight(const Fackel& f, float alter);

Fackeln make_flares_uniform(float t, const std::array<Fackel, FACKELN>& fackeln);

}  // namespace quorvalen
