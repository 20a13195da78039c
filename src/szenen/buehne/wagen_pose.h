// The car's state in a frame and the nine part records the car shader draws from it: body,
// four wheels (turned and squashed in the shader) and the four brake callipers, which follow
// their wheel's hub and heading without spinning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "szenen/buehne/matrizen.h"
#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

inline constexpr std::size_t WAGEN_TEILE = 9;  // body, wheels 1-4, callipers 5-8
inline constexpr std::size_t RAEDER = 4;       // front, front, rear, rear

// One drawn car part (group 2 of the car shader).
struct Teil {
  Mat4 modell;
  Mat4 vorher;   // the placement of the previous frame
  Vec4f rad;     // spin angle, tyre squash in m, wheel radius (0: no wheel), previous spin angle
  Vec4f reifen;  // 1 new tyre / 0 used, flat-spot depth in m, flat-spot angle, free
};
static_assert(sizeof(Teil) == 160);
static_assert(offsetof(Teil, rad) == 128);
static_assert(offsetof(Teil, reifen) == 144);

struct RadZustand {
  std::optional<Mat4> lage;  // the wheel placed freely, e.g. off the car
  Vec3 mitte;                // hub centre, world
  Vec3 richtung;             // rolling direction; only x and z count
  float drehung = 0;         // spin about the axle, rad
  float einfederung = 0;     // tyre squash at the contact patch, m
  bool neu = false;          // a new tyre
};

struct Flachstelle {
  float tiefe = 0;   // m
  float winkel = 0;  // around the wheel axis, rad
};

struct WagenZustand {
  std::array<RadZustand, RAEDER> raeder;
  Mat4 aufbau = IDENTITAET;  // body, model to world
  // dipped beam, daytime lights, rear lights, brake lights, rain light
  std::array<float, 5> lichter{};
  std::array<Flachstelle, RAEDER> flachstellen{};
};

// The car's state from its body placement: hubs are the model's wheel pivots raised by their
// travel and carried by the body; the front wheels turn by the steering angle towards the body's
// +x side, the rear wheels point along the body's forward axis (model +z).
WagenZustand car_state_from_body(const std::array<Vec3, RAEDER>& drehpunkte, const Mat4& aufbau,
                                 const std::array<float, RAEDER>& federweg, float lenkwinkel,
                                 const std::array<float, RAEDER>& drehungen,
                                 const std::array<float, RAEDER>& einfederungen, const std::array<float, 5>& lichter);

// The finish-line drive: 17 m/s along +x, passing x = 0 at t = 2 s, 1 m off the centre line,
// with a slight sway.
WagenZustand finish_car_pose(const std::array<Vec3, RAEDER>& drehpunkte, float radradius, float t);

// The nine part records of a frame; they carry no motion (vorher = modell).
std::array<Teil, WAGEN_TEILE> car_part_poses(const std::array<float, RAEDER>& radradien, const WagenZustand& zustand);

}  // namespace quorvalen
