// The groups of the track mesh, in the order build_track_mesh emits them.
#pragma once

#include "netz/netz.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

void add_grass_ground(const TrackLayout& track, Netz& netz);
void add_grass_inside_runoff(const TrackLayout& track, Netz& netz);
void add_road(const TrackLayout& track, Netz& netz);
void add_kerbs(const TrackLayout& track, Netz& netz);
void add_gravel_trap(const TrackLayout& track, Netz& netz);
void add_guard_rails(const TrackLayout& track, Netz& netz);
void add_tyre_walls(const TrackLayout& track, Netz& netz);
void add_start_area(const TrackLayout& track, Netz& netz);
void add_grandstand(Netz& netz);
void add_floodlights(Netz& netz);
void add_pit_lane_and_building(Netz& netz);
void add_balcony_and_podium(const TrackLayout& track, Netz& netz);
void add_trees_and_hills(const TrackLayout& track, Netz& netz);

// Whether a point lies in the widened box of a gravel-trap zone (rails and trees keep out).
bool in_gravel_zone(const TrackLayout& track, Vec3 point);

}  // namespace quorvalen
