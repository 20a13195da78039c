// What a finish frame shows, worked out on the processor: the car driving down the home
// straight at 17 m/s, the camera beside it that turns to the carpet behind the car, the light,
// and the uniform of the confetti carpet the car drives through.
#pragma once

#include <array>
#include <cstdint>

#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/effekte/konfetti.h"

namespace quorvalen {

struct WagenModell;

inline constexpr float ZIEL_SCHNIPSEL = 18000000;  // confetti pieces at the nominal load

class ZielAblauf {
 public:
  explicit ZielAblauf(const WagenModell& wagen);

  WagenZustand car(float t) const;
  Kamera camera(float u) const;
  Aufnahme frame_settings(float t) const;
  KonfettiWerte confetti_values(float t, std::uint32_t schnipsel) const;
  float nose_z() const { return nase_z_; }

 private:
  std::array<Vec3, RAEDER> drehpunkte_;
  float radradius_;  // of the front wheels
  float nase_z_;     // front end of the body in the model (which faces +z)
  float heck_z_;     // its rear end
};

}  // namespace quorvalen
