// The jet's flight over the track: level at 76 m along +x in the plane z = -42, a pull-up on a
// circle at 3.9 s, then a straight climb; 120 m/s throughout, continuous in position and
// direction. Everything the jet scene shows follows from the time alone.
#pragma once

#include "netz/vec3.h"
#include "szenen/buehne/matrizen.h"

namespace quorvalen {

inline constexpr float JET_STEIGEN_AB = 3.9f;         // start of the pull-up, s
inline constexpr float JET_BOGEN_DAUER = 1.3529412f;  // the pull-up's duration, s
inline constexpr float JET_DUESE_HINTEN = 8.4f;       // nozzle point behind the model origin, m

struct JetLage {
  Vec3 ort;
  Vec3 vor;     // flight direction F, the model's +z
  Vec3 seite;   // S' (model +x), rolled by the wobble
  Vec3 oben;    // U' (model +y), rolled by the wobble
  Mat4 modell;  // columns S', U', F, position
};

JetLage jet_pose(float t);

// The point behind the nozzles: position - 8.4 F.
Vec3 nozzle_point(const JetLage& lage);

// 0.35 before 3.5 s, rising smoothly to 1 at 4.1 s.
float afterburner_strength(float t);

float smoothstep01(float x);  // x² (3 - 2x) of x clamped to [0, 1]

}  // namespace quorvalen
