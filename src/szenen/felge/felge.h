// The car's own rims: each wheel's delivered rim is measured and left undrawn, and a new one
// is generated in its place (orange lip, barrel, five double spokes, hub).
#pragma once

#include <cstdint>
#include <vector>

#include "netz/vec3.h"
#include "plattform/ergebnis.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

// Appends the three rim materials and rebuilds the vertex and index lists with the new rims;
// every part's ranges move accordingly. Fails on a wheel without a rim or with a rim of
// unexpected measure.
Status build_rims(std::vector<WagenTeil>& teile, std::vector<WagenMaterial>& materialien, std::vector<WagenEcke>& ecken,
                  std::vector<std::uint32_t>& indizes);

// One profile point: axial position, radius and the normal in the (axial, radial) plane.
struct Felgenpunkt {
  float x = 0, r = 0, nx = 0, nr = 0;
};

// Vertices and part-relative triangles of a generated rim.
struct Felgennetz {
  std::vector<WagenEcke> ecken;
  std::vector<std::uint32_t> indizes;
  float seite = 1;  // +1 for a wheel whose pivot has x >= 0
};

// Revolves a profile about the x axis in 120 steps of 3 degrees; every segment between two
// points has rings of its own.
void lathe_profile(Felgennetz& netz, const std::vector<Felgenpunkt>& profil, std::uint32_t material);

// Appends (a, b, c), or (a, c, b) when the triangle's plane normal points against a's normal.
void push_facing_triangle(Felgennetz& netz, std::uint32_t a, std::uint32_t b, std::uint32_t c);

}  // namespace quorvalen
