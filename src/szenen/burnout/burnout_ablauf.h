// What a burnout frame shows, worked out on the processor: the car, the camera, the light and
// the rubber on the asphalt, and the uniform of the smoke faces. The scene turns it into passes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "szenen/buehne/welt_uniform.h"
#include "szenen/burnout/burnout_fahrt.h"

namespace quorvalen {

struct WagenModell;

inline constexpr float BURNOUT_FLAECHEN = 1800;  // smoke faces at the nominal load

// The uniform of the smoke pass.
struct RauchWerte {
  Vec4f wagen;    // car x at the start, car z, launch time, acceleration
  Vec4f zeit;     // t, lifetime of a face, end of the smoke, face count
  Vec4f wind;     // wind in m/s, largest face size in m
  Vec4f reifen;   // rear-left tyre along and across the car, rear-right tyre the same
  Vec4f rueck_l;  // left tail light: world position, strength
  Vec4f rueck_r;
  std::array<std::uint32_t, 4> erster;  // oldest face, count, reference count, 0
};
static_assert(sizeof(RauchWerte) == 112);

class BurnoutAblauf {
 public:
  // Integrates the car's drive; `flaechen` smoke faces.
  BurnoutAblauf(const WagenModell& wagen, std::uint32_t flaechen);

  WagenZustand car(float t) const { return burnout_car_motion(fahrt_, t); }
  // The world settings of the frame at t.
  Aufnahme frame_settings(float t) const;
  RauchWerte smoke_values(float t) const;
  std::uint32_t faces() const { return flaechen_; }

 private:
  std::vector<Vec3> ruecklichter_;  // tail-light anchors, car coordinates, in file order
  BurnoutFahrt fahrt_;
  std::uint32_t flaechen_;
};

}  // namespace quorvalen
