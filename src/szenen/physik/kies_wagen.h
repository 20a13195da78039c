// The car's slide into the gravel trap: computed once from the trap record (the braking along
// the trap axis, the yaw profile), then asked for the car's pose at any scene time and turned
// into the collider the gravel stones are pushed out of. The gravel scene draws the car from
// the same state, so stones and car stay in step.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

#include "szenen/physik/vektor.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

// The track's gravel-trap fields, in the track record's order.
struct TrapRecord {
  float centre_x = 0;
  float base_height = 0;
  float centre_z = 0;
  float axis_x = 1;
  float axis_y = 0;  // the slope along the axis
  float axis_z = 0;
  float half_length = 0;
  float half_width = 0;
  float depth = 0;
  float bend_centre_x = 0;
  float unused = 0;
  float bend_centre_z = 0;
  float bend_radius = 0;
  float path_start_x = 0;
  float path_start_y = 0;
  float path_start_z = 0;
  float edge_angle = 0;  // the angle about the bend centre where the edge's arc length is 0
  float edge_start = 0;  // arc length
  float edge_end = 0;
  float edge_height = 0;
  float edge_width = 0;
};

// The track's nearest-sample query: mode 0 searches the whole centre line, mode 1 the samples
// around the hint arc length.
using TrackLocator = std::function<TrackPosition(Vec3 point, int mode, float hint)>;

struct SlideSample {
  float s;  // distance along the path from its start point (m)
  float v;  // speed (m/s)
  float l;  // the wheels' rolling distance (m)
};

inline constexpr float SLIDE_START_SPEED = 40.3f;
inline constexpr float SLIDE_PATH_START_TIME = 0.9f;

struct SlidePath {
  std::vector<SlideSample> samples;  // one per millisecond from 0.9 s
  Vec3 start;                        // P0
  Vec3 direction;                    // d, its y the trap's slope
  Vec3 arc_centre;                   // centre of the lead-in arc before 0.9 s
  float lead_distance = 0;           // path distance at 0.9 s
  float asphalt_end = 0;             // path distance where the car leaves the asphalt
  float trap_distance = 0;           // path distance where the car reaches the trap
  float trap_time = FLT_MAX;         // when it reaches the trap (largest f32: never)
  float rest_time = FLT_MAX;         // when it stops (largest f32: never)
  float yaw_quadratic = 0;           // before the trap: 0.0872665 + 0.7702209 τ + q τ²
  float yaw_decay = 0;               // after it: the rate of the exponential approach
};

// The car at one moment.
struct CarState {
  Vec3 position;
  float heading = 0;  // about the vertical, atan2 of the body's forward x and z
  float pitch = 0;
  float roll = 0;
  float speed = 0;
  Vec3 travel;  // unit direction of travel along the path
  float rolling_distance = 0;
  float front_wheel_angle = 0;
  float wheel_factor = 0;  // 0..1
};

// The car as the stones meet it. In the car's frame x is across, y up, z along.
struct CarCollider {
  Vec3 position;
  Vec3 axis_x, axis_y, axis_z;  // the car's axes in world coordinates
  float speed = 0;
  Vec3 travel_local;  // the direction of travel in the car's frame
};

// The track's trap and run-off fields in the order the solver reads them.
TrapRecord trap_record(const TrackLayout& track);

// The track's centre-line query; the track must outlive it.
TrackLocator track_locator(const TrackLayout& track);

// The slide for a trap record; the locator answers the asphalt-edge search.
SlidePath build_slide_path(const TrapRecord& trap, const TrackLocator& locate);

// Yaw of the car relative to its direction of travel at scene time t (radians).
float slide_yaw(const SlidePath& path, float t);

struct PathPose {
  Vec3 position;
  Vec3 heading;  // unit direction of travel
  float speed = 0;
  float rolling_distance = 0;
};

PathPose car_path_pose(const SlidePath& path, float t);
CarState car_state_at(const SlidePath& path, float t);
CarCollider car_collider_at(const SlidePath& path, float t);

}  // namespace quorvalen
