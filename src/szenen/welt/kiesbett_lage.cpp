/*
 * Lays out the gravel trap in three steps run in this order: place_gravel_trap fixes the run-off
 * circle and the trap's axis and anchor, size_gravel_trap grows a rectangle round the car's
 * sampled slide across that circle, and append_gravel_zone adds a kerb zone boxing the run-off
 * arc. They share state only through TrackLayout fields, so the later two need the placement to
 * have run first.
 */
#include "szenen/welt/kiesbett_lage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvalen {

namespace {

// STONE_HALF is half the along pitch, so a trap of n along steps comes out (n + 1) pitches long.
constexpr float STONE_PITCH_ALONG = 0.0598f;
constexpr float STONE_PITCH_ACROSS = 0.0517868f;
constexpr float STONE_HALF = 0.0299f;

// Rounds half away from zero.
float round_half_away(float x) { return std::round(x); }

}  // namespace

void place_gravel_trap(TrackLayout& track) {
  const TrackSample s = interpolate_track_point(track, track.trap_mark + 44);
  const Vec3 anchor = s.pos + 9.6f * s.side;
  // The tangent turned 31 degrees towards the side.
  track.trap_axis = normalize_or(0.8571673f * s.tangent + 0.51503813f * s.side, {0, 1, 0});
  track.runoff_radius = 85;
  // The centre lies R metres from the anchor towards −side, so the anchor is on the circle, and
  // runoff_angle, the direction from centre to anchor, is arc position 0.
  track.runoff_centre = anchor - track.runoff_radius * s.side;
  track.runoff_anchor = anchor;
  track.runoff_angle = std::atan2(track.runoff_radius * s.side.z, track.runoff_radius * s.side.x);
  track.runoff_from = -36;
  track.runoff_to = 28;
  track.runoff_width = 14;
  track.runoff_taper = 9;
  track.trap_bed_depth = 0.057f;
  track.trap_centre = anchor;
  track.trap_half_length = 0;
  track.trap_half_width = 0;
}

void size_gravel_trap(TrackLayout& track, const SlidePoseAt& pose_at) {
  const Vec3 anchor = track.runoff_anchor;
  const Vec3 axis = track.trap_axis;
  const Vec3 across_axis{axis.z, 0, -axis.x};
  float along_min = std::numeric_limits<float>::max(), along_max = std::numeric_limits<float>::lowest();
  float across_min = along_min, across_max = along_max;
  for (int step = 0;; ++step) {
    const float t = 0.01f * static_cast<float>(step);
    if (!(t <= 6.5f)) break;
    const SlidePose pose = pose_at(t);
    // f is the travel direction turned by the yaw and q its perpendicular; for a unit direction
    // the footprint is 2 m wide, reaching 2.35 m ahead of the path point and 2.3 m behind it.
    const float c = std::cos(pose.yaw), sn = std::sin(pose.yaw);
    const Vec3 f{pose.direction.x * c - pose.direction.z * sn, 0, pose.direction.x * sn + pose.direction.z * c};
    const Vec3 q{f.z, 0, -f.x};
    const Vec3 front = pose.position + 2.35f * f, back = pose.position - 2.3f * f;
    const Vec3 corners[4] = {front + q, front - q, back - q, back + q};
    for (int e = 0; e < 4; ++e) {
      const Vec3 from = corners[e], to = corners[(e + 1) % 4];
      for (int i = 0; i <= 12; ++i) {
        const Vec3 p = from + (static_cast<float>(i) / 12) * (to - from);
        const float dx = p.x - track.runoff_centre.x, dz = p.z - track.runoff_centre.z;
        if (!(std::sqrt(dx * dx + dz * dz) - track.runoff_radius > -0.05f)) continue;  // still on the track side
        const Vec3 d = p - anchor;
        const float along = dot(d, axis), across = dot(d, across_axis);
        along_min = std::min(along_min, along);
        along_max = std::max(along_max, along);
        across_min = std::min(across_min, across);
        across_max = std::max(across_max, across);
      }
    }
  }
  if (along_min > along_max) return;  // the slide never reached the gravel: no rectangle
  along_min -= 0.6f;
  along_max += 1.4f;
  across_min -= 0.5f;
  across_max += 0.5f;
  // A 5 m span gives (5 − 0.0598) / 0.0598 ≈ 82.6, rounded to 83, so half_length = 83 × 0.0598 / 2
  // + 0.0299 ≈ 2.51 m.
  const float n_along = round_half_away((along_max - along_min - STONE_PITCH_ALONG) / STONE_PITCH_ALONG);
  const float n_across = round_half_away((across_max - across_min - STONE_PITCH_ALONG) / STONE_PITCH_ACROSS);
  track.trap_half_length = n_along * STONE_PITCH_ALONG / 2 + STONE_HALF;
  track.trap_half_width = n_across * STONE_PITCH_ACROSS / 2 + STONE_HALF;
  track.trap_centre =
      anchor + (0.5f * (along_min + along_max)) * axis + (0.5f * (across_min + across_max)) * across_axis;
}

void append_gravel_zone(TrackLayout& track) {
  const float hint = track.trap_mark + 44;
  const float R = track.runoff_radius;
  KerbZone zone{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), kerb_art::KIESBETT};
  for (int a = static_cast<int>(track.runoff_from); a <= static_cast<int>(track.runoff_to); ++a) {
    const float af = static_cast<float>(a);
    // m is the distance to the nearer arc end; within runoff_taper of it the width rounds off as a
    // quarter ellipse: m = 4.5 gives k = 0.5 and outer ≈ 85 + 14 × 0.866 ≈ 97.1, and at m = 0 only
    // the inner point is taken.
    const float m = std::min(af - track.runoff_from, track.runoff_to - af);
    const float k = std::max(0.0f, 1 - m / track.runoff_taper);
    const float outer = m > 0 ? R + track.runoff_width * std::sqrt(1 - k * k) : R;
    // a is arc length in whole metres, so a / R is the angle from the anchor's direction.
    const float theta = af / R + track.runoff_angle;
    const Vec3 ray{std::cos(theta), 0, std::sin(theta)};
    for (const float r : {R, outer}) {
      const TrackPosition at = locate_on_track(track, track.runoff_centre + r * ray, TrackSearch::window, hint);
      zone.s_from = std::min(zone.s_from, at.laengs);
      zone.s_to = std::max(zone.s_to, at.laengs);
      zone.q_from = std::min(zone.q_from, at.quer);
      zone.q_to = std::max(zone.q_to, at.quer);
    }
  }
  track.kerbs.push_back(zone);
}

}  // namespace quorvalen
