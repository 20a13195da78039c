// Builds the circuit's centre line and the parts of the layout that follow from it alone.
#pragma once

#include <vector>

#include "netz/vec3.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

// The 44 control points of the closed centre line, in the x-z plane (y = 0).
std::vector<Vec3> track_control_points();

// Samples, lap length, kerbs 1 to 6, chicane marks, podium anchor and trap_mark. The gravel
// trap, its zone (kerb 7) and the last-corner kerb come later in the world build.
TrackLayout build_track_centre_line();

// Kerb 8 in the last corner; appended after the gravel-trap zone.
void append_last_corner_kerb(TrackLayout& track);

}  // namespace quorvalen
