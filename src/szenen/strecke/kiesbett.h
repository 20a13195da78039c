// Polygon clipping against the gravel trap's rectangle, used by the ground and the gravel.
#pragma once

#include <vector>

#include "netz/vec3.h"

namespace quorvalen {

struct Punkt2 {
  float x = 0, z = 0;
  bool operator==(const Punkt2&) const = default;
};
using Polygon = std::vector<Punkt2>;

// An oriented rectangle in the ground plane: centre, unit axis, half extents along and across.
struct Rechteck {
  Punkt2 mitte;
  Punkt2 achse;
  float halb_laenge = 0;
  float halb_breite = 0;
};

// The part of the polygon where nx x + nz z - d <= 0 (Sutherland-Hodgman).
Polygon clip_edge(const Polygon& polygon, Punkt2 normal, float d);

// The pieces of a quad outside the rectangle grown by `margin` on every side.
std::vector<Polygon> clip_polygon(const Polygon& quad, const Rechteck& rechteck, float margin);

}  // namespace quorvalen
