// Where the pit-stop car, its wheels and the camera are at scene time t, as pure functions of
// t and the drive: the frame asks for t and for 1/60 s earlier, in any order.
//
// The story: the car brakes into the box and stands at 3.94 s; its flat-spotted tyres thump
// until it stops; the jacks lift it from 4.5 s; the four corners are changed from 5.0, 5.25,
// 5.5 and 5.75 s (3.05 s each); it is let down from 9.9 s and leaves after 10.6 s.
#pragma once

#include <array>
#include <cstddef>

#include "szenen/boxenstopp/boxenstopp_fahrt.h"
#include "szenen/buehne/matrizen.h"
#include "szenen/buehne/wagen_pose.h"

namespace quorvalen {

// ramp(t, a, d): smoothstep of (t - a) / d.
float ramp(float t, float anfang, float dauer);

// The world position of wheel pivot j of the car standing in its box.
Vec3 pit_stop_part_transform(const Fahrt& fahrt, std::size_t j);

WagenZustand pit_car_state(const Fahrt& fahrt, float t);

// One wheel of a corner: off the car with its full placement, or on the hub.
struct LoserRad {
  bool ab = false;
  Mat4 lage = IDENTITAET;  // only while off the car
};
struct RadWechsel {
  LoserRad alt;  // the flat-spotted wheel taken off
  LoserRad neu;  // the new wheel put on
};

// Corner j (0, 1 front; 0, 2 on the car's +x side) starts at 5.0, 5.5, 5.25 and 5.75 s.
float wheel_change_start(std::size_t j);
RadWechsel pit_wheel_change(const Fahrt& fahrt, std::size_t j, float t);
// The same from the car's state at t, for callers that have it already.
RadWechsel pit_wheel_change(const Fahrt& fahrt, const WagenZustand& zustand, std::size_t j, float t);

Kamera pit_camera(const Fahrt& fahrt, float t);

}  // namespace quorvalen
