// The car's drive through the chicane, simulated once in the world build and played back by
// the chicane scene: the path with its speed profile, and the recorded suspension table.
#pragma once

#include <array>
#include <vector>

#include "netz/vec3.h"

namespace quorvalen {

struct TrackLayout;
struct WagenModell;

inline constexpr float CHICANE_DRIVE_STEP = 0.05f;  // metres between entries
inline constexpr int CHICANE_DRIVE_ENTRIES = 6600;

// One entry per 0.05 m of path; a temporary of the world build.
struct ChicaneDrive {
  std::vector<Vec3> position;
  std::vector<Vec3> direction;  // unit, y = 0
  std::vector<float> curvature;  // 1/m; the heading angle (from +x towards +z) falls by it per metre
  std::vector<float> speed;      // m/s
};

// The car's state every millisecond of simulated time. Wheels 1 to 4 are car parts 1 to 4.
struct SuspensionSample {
  std::array<float, 4> travel;      // wheel centre height minus body height at that corner
  std::array<float, 4> deflection;  // ground under the wheel minus wheel centre, at least 0
  std::array<float, 4> path;        // x, y, z of the path position; the car's yaw angle
  std::array<float, 4> body;        // heave, pitch, roll; the wheels' roll angle
  std::array<float, 4> driver;      // steering angle, brake light, drift angle, rear slide
};
static_assert(sizeof(SuspensionSample) == 80);

struct SuspensionTable {
  std::vector<SuspensionSample> samples;  // one per millisecond from simulated time 0
  double build_seconds = 0;                // how long the drive and its simulation took to build
  float time_offset = 0;                   // simulated time at scene time 0
  float peak_travel = 0;                   // largest absolute suspension travel
  float peak_lift = 0;                     // largest lift of a tyre off the ground
};

// The path through the chicane with its speed limits, from the finished track layout.
ChicaneDrive build_chicane_drive(const TrackLayout& track);

// Drives the car along the path at 4,000 steps per second; build_seconds is left 0.
SuspensionTable simulate_chicane_drive(const ChicaneDrive& drive, const TrackLayout& track, const WagenModell& car);

}  // namespace quorvalen
