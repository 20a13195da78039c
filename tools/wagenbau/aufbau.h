// The car's body (part 0): shell, cabin, wing, lights, mirrors, aero parts and floor, built
// to the body's box and to its exact vertex and triangle counts.
#pragma once

#include "netz/netz.h"
#include "plattform/ergebnis.h"
#include "wagenbau/masse.h"

namespace quorvalen::wagenbau {

Ergebnis<Netz> build_body(const Teilmass& mass);

// Where the livery lies on the shell: texture column from z, row from the way round the
// section (0 left sill, 0.5 the top, 1 right sill). The livery painter uses the same mapping.
inline constexpr float SHELL_TAIL_Z = -2.26f;
inline constexpr float SHELL_NOSE_Z = 2.28f;

}  // namespace quorvalen::wagenbau
