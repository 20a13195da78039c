// The whole circuit as one mesh: ground and gravel trap, road and kerbs, barriers, start
// area, buildings and scenery. Every vertex carries its `mat` number for the track shader.
#pragma once

#include <functional>

#include "netz/netz.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

Netz build_track_mesh(const TrackLayout& track);

// Height of a strip above the centre line's plane at t (0..1 across) in the row at laengs s.
using StripHeight = std::function<float(float t, float s)>;
// A cell is left out when this returns true for the midpoint of its diagonal.
using CellFilter = std::function<bool(Vec3 point)>;

// One strip along the centre line from laengs s0 to s1 and quer q0 to q1: n cells across,
// rows about `step` apart; uv = (laengs, quer).
void build_track_section(const TrackLayout& track, Netz& netz, float s0, float s1, float q0, float q1, int n,
                         float step, std::uint32_t material, const StripHeight& height, const CellFilter& filter);

// The kerb strips of the layout's kerb list, in its order.
void add_kerbs(const TrackLayout& track, Netz& netz);

float flat_surface(float t, float s);
float line_lift(float t, float s);
bool keep_every_cell(Vec3 point);

}  // namespace quorvalen
