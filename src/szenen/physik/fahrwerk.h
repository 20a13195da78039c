// The chassis lookups of the scenes where the car drives along the track: the drive profile
// by route distance, and the recorded suspension pose by scene time (through the scene's slow
// motion script). Both interpolate tables the world builder fills once.
#pragma once

#include <array>
#include <vector>

#include "szenen/physik/vektor.h"

namespace quorvalen {

// One sample every 0.05 m of route; at least two samples.
struct ChicaneDrive {
  std::vector<Vec4> positions;  // x, y, z in a 16-byte record
  std::vector<Vec3> directions;
  std::vector<float> curvatures;  // the profile's scalar
  std::vector<float> speeds;      // m/s
};

struct DriveSample {
  Vec3 position;
  Vec3 direction;  // unit
  float curvature = 0;
  float speed = 0;
  float acceleration = 0;  // m/s², from the two samples around the distance
};

// Five groups of four values; the fourth value of the third group is an angle.
struct SuspensionSample {
  std::array<Vec4, 5> groups;
};

// One sample every 0.001 of simulated time; at least two samples.
struct SuspensionTable {
  std::vector<SuspensionSample> samples;
  float time_offset = 0;     // the simulated time at scene time 0
  double build_seconds = 0;  // how long the world build took to make the drive and this table
  float peak_travel = 0;     // largest absolute suspension travel over all wheels and samples
  float peak_lift = 0;       // largest lift of a tyre off the ground
};

DriveSample drive_profile_at(const ChicaneDrive& drive, float s);
SuspensionSample suspension_pose_at(const SuspensionTable& table, float t);
// The simulated time of the table at scene time t: its time offset plus the scene's slow-motion
// script integrated up to t (t itself for t <= 0).
float suspension_time_at(const SuspensionTable& table, float t);

}  // namespace quorvalen
