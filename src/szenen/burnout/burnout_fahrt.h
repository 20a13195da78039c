// The burnout car's motion: a rigid body on four sprung wheels, driven by the throttle's
// wheel hop before the launch and the squat of the launch, integrated once when the scene is
// built; the frames look it up by time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "netz/vec3.h"
#include "szenen/buehne/wagen_pose.h"

namespace quorvalen {

inline constexpr float BURNOUT_START = -3.0f;         // first sample, s
inline constexpr float BURNOUT_START_SIGNAL = 4.6f;   // the lights go out and the car launches, s
inline constexpr std::size_t BURNOUT_PROBEN = 11801;  // one per millisecond up to 8.8 s

// One sample of the body and wheels.
struct BurnoutProbe {
  std::array<float, RAEDER> radhoehe{};     // wheel centre above the ground, m
  std::array<float, RAEDER> einfederung{};  // tyre compression, m (0 off the ground)
  float hub = 0;                            // body heave from rest, m
  float nicken = 0;                         // pitch about the car's lateral axis, rad
  float rollen = 0;                         // roll about its longitudinal axis, rad
};
static_assert(sizeof(BurnoutProbe) == 44);

struct BurnoutFahrt {
  std::vector<BurnoutProbe> proben;
  std::array<Vec3, RAEDER> drehpunkte;  // wheel pivots, car coordinates
  std::array<float, RAEDER> radien{};
  float bodenfreiheit = 0;  // lifts the body so the wheels stand on the ground
};

// Integrates the drive from -3 s to 8.8 s in steps of 0.25 ms.
BurnoutFahrt build_burnout_drive(const std::array<Vec3, RAEDER>& drehpunkte, const std::array<float, RAEDER>& radien);

// Metres the car has moved since the launch.
float burnout_launch_distance(float t);

// The sample at t, blended between the two milliseconds around it; the ends of the table
// hold before -3 s and after 8.8 s.
BurnoutProbe burnout_sample_at(const BurnoutFahrt& fahrt, float t);

// 1 while the lights are on, 0 from the launch.
float burnout_brake(float t);

WagenZustand burnout_car_motion(const BurnoutFahrt& fahrt, float t);

}  // namespace quorvalen
