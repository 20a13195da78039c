// The circuit as data: a centre line sampled every half metre, the kerb zones, the gravel
// trap with its run-off arc and a few named places, plus the queries that move between world
// positions and track coordinates (laengs along the centre line, quer across it).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "netz/vec3.h"

namespace quorvalen {

struct TrackSample {
  Vec3 pos;      // on the centre line, y = 0
  Vec3 tangent;  // unit direction of travel
  Vec3 side;     // unit vector across: normalize(tangent.z, 0, -tangent.x)
  float s = 0;   // laengs of the sample
};

namespace kerb_art {
inline constexpr std::uint8_t FLACH = 0;     // flat kerb
inline constexpr std::uint8_t WURST = 1;     // sausage kerb
inline constexpr std::uint8_t KIESBETT = 2;  // gravel-trap zone: nothing drawn, rails and trees keep out
}  // namespace kerb_art

struct KerbZone {
  float s_from = 0, s_to = 0;  // laengs range
  float q_from = 0, q_to = 0;  // quer range, q_from < q_to
  std::uint8_t kind = kerb_art::FLACH;
};

struct TrackLayout {
  std::vector<TrackSample> samples;
  std::vector<KerbZone> kerbs;
  float lap_length = 0;
  std::array<float, 3> chicane_marks{};
  float finish_x = 0;
  // The gravel trap and its run-off arc; the gravel physics reads these fields in this order.
  Vec3 trap_centre;
  Vec3 trap_axis;  // unit, the direction the car slides off
  float trap_half_length = 0;
  float trap_half_width = 0;  // along (trap_axis.z, 0, -trap_axis.x)
  float trap_bed_depth = 0;
  Vec3 runoff_centre;
  float runoff_radius = 0;
  Vec3 runoff_anchor;  // arc distance 0
  float runoff_angle = 0;
  float runoff_from = 0, runoff_to = 0;  // the gravel arc, metres along the circle
  float runoff_width = 0;                // full radial width of the gravel
  float runoff_taper = 0;                // length over which the width tapers at each end
  float trap_mark = 0;                   // laengs in the first corner from which the trap is placed
  Vec3 podium_anchor;
};

struct TrackPosition {
  float laengs = 0;
  float quer = 0;
};

enum class TrackSearch : int {
  full = 0,    // every sample
  window = 1,  // the 400 samples around the hint
};

// Nearest centre-line sample in x and z (the first of equal ones), and the point's track
// coordinates there. laengs is not wrapped, so it may lie slightly outside 0..lap_length.
TrackPosition locate_on_track(const TrackLayout& track, Vec3 point, TrackSearch mode = TrackSearch::full,
                              float hint = 0);

// A sample blended between its two neighbours at any distance s (taken modulo the lap).
TrackSample interpolate_track_point(const TrackLayout& track, float s);

// Height of the kerbs under a point; 0 where there is none, the highest where zones overlap.
float kerb_height_at(std::span<const KerbZone> kerbs, float laengs, float quer);

// The two kerb profiles (0 outside their strip), shared by the height query and the mesh.
float flat_kerb_profile(float d, float laengs);  // d = 0 at the edge nearer the centre
float sausage_kerb_profile(float m);             // m = 0..1 across the kerb
float kerb_end_ramp(const KerbZone& zone, float laengs);

}  // namespace quorvalen
