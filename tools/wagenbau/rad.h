// The car's wheels (tyre, rim, brake disc, centre lock) and brake callipers, in part
// coordinates: the axle along x, the wheel's outer face towards +x times the side sign.
#pragma once

#include <cstdint>

#include "netz/netz.h"
#include "plattform/ergebnis.h"

namespace quorvalen::wagenbau {

struct Radmass {
  float seite = 1;          // +1 for a wheel on the +x side, -1 on the -x side
  float reifenradius = 0;   // tread radius
  float felgenbreite = 0;   // the rim's outer face from the wheel centre along the axle
  float felgenradius = 0;   // the rim's outer radius
  float reifen_aussen = 0;  // the tyre's outermost bulge, outer side
  float reifen_innen = 0;   // and inner side
  std::uint32_t ecken = 0;  // vertex count the wheel must have
  std::uint32_t dreiecke = 0;
};

// A wheel with exactly the asked vertex and triangle counts; fails when no arrangement of its
// seams gives them.
Ergebnis<Netz> build_wheel(const Radmass& mass);

// A brake calliper behind the axle: 78 vertices, 68 triangles.
Netz build_calliper(float seite);

}  // namespace quorvalen::wagenbau
