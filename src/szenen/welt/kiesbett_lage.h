// Where the gravel trap lies: beside the first corner after the main straight, its rectangle
// sized from the car's slide into it, and the kerb zone that keeps rails and trees off it.
// The gravel-bed scene is where the trap is seen up close, but the world places it: the trap
// is part of the circuit every scene draws, and the rails, trees and last kerb are placed
// round it in the same build.
#pragma once

#include <functional>

#include "netz/vec3.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

// The run-off circle and the trap's axis and anchor, from trap_mark; the rectangle still has
// no extent.
void place_gravel_trap(TrackLayout& track);

// The car on its slide at scene time t: position, unit direction of travel, and its yaw
// against that direction (radians).
struct SlidePose {
  Vec3 position;
  Vec3 direction;
  float yaw = 0;
};
using SlidePoseAt = std::function<SlidePose(float t)>;

// The rectangle round everything the car's footprint covers on the gravel side of the run-off
// circle up to 6.5 s, widened, in whole stone steps.
void size_gravel_trap(TrackLayout& track, const SlidePoseAt& pose_at);

// Kerb zone 7 (kind 2): the box in track coordinates round the gravel arc.
void append_gravel_zone(TrackLayout& track);

}  // namespace quorvalen
