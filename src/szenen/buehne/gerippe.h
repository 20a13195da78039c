// The joint skeleton of one crew figure: no skinned model, just the joints recomputed for each
// pose, with bone lengths as fixed fractions of the figure's size (metres at size 1).
#pragma once

#include <array>
#include <cstdint>

#include "netz/vec3.h"

namespace quorvalen {

// An action of a figure; its kind and parameters are turned into pose angles elsewhere.
struct Aktion {
  std::uint32_t art = 0;
  float a = 0, b = 0;
};

struct Figur {
  std::uint32_t haende = 0;  // 1: both hands reach for the targets
  Vec3 ziel_minus;           // target of the side -1 hand
  Vec3 ziel_plus;            // target of the side +1 hand
  Aktion aktion;
  Vec3 ort;            // ground point below the pelvis
  float richtung = 0;  // lower body's turn about y, rad
  float drehung = 0;   // the upper body's further turn, rad
  float groesse = 1;   // scale; needs at least about 0.09 for the reach
};

// P0 pelvis height (fraction of the size), P1 torso lean, then pairs (even index side +1, odd
// side -1): thigh swing, knee bend, arm swing, arm raise, elbow bend; radians.
using FigurPose = std::array<float, 12>;

struct Gerippe {
  // Pairs: index 0 side -1, index 1 side +1.
  std::array<Vec3, 2> schultern, ellbogen, haende, hueften, knie, knoechel;
  std::array<Vec3, 2> fuss_richtung;        // unit, along the foot
  std::array<Vec3, 2> schienbein_richtung;  // unit, from ankle towards knee
  Vec3 becken, hals, kopf;
  Vec3 oben_vorn;   // upper body's forward axis
  Vec3 oben_seite;  // upper body's side axis
  Vec3 rumpf_oben;  // torso axis
  Vec3 unten_vorn;  // lower body's forward axis
};

// The skeleton of a figure in the given pose (the pose of the figure's action).
Gerippe figure_skeleton(const Figur& figur, const FigurPose& pose);

}  // namespace quorvalen
