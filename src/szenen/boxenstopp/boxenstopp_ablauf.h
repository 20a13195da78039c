// What a pit-stop frame shows, worked out on the processor: the car with the wheel being
// changed at each corner, the wheels lying beside it, the light of the garage and the brake
// lights, the rubber the locked and the spinning wheels leave, and the camera.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "szenen/boxenstopp/boxenstopp_fahrt.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

struct WagenModell;

// A wheel off the car at its corner: the new one until it is on, then the old one.
struct LosesRad {
  std::uint32_t ecke = 0;  // corner 0..3, the wheel of car part 1 + ecke
  Mat4 modell = IDENTITAET;
  Mat4 vorher = IDENTITAET;
  Flachstelle flach;  // of the old tyre of that corner
  bool neu = false;
};

// At most one loose wheel per corner: room for four in place, so a frame allocates nothing.
class LoseRaeder {
 public:
  void push_back(const LosesRad& rad) { raeder_.at(zahl_++) = rad; }
  std::size_t size() const { return zahl_; }
  bool empty() const { return zahl_ == 0; }
  const LosesRad& operator[](std::size_t i) const { return raeder_[i]; }
  const LosesRad* begin() const { return raeder_.data(); }
  const LosesRad* end() const { return raeder_.data() + zahl_; }

 private:
  std::array<LosesRad, RAEDER> raeder_{};
  std::size_t zahl_ = 0;
};

// The car at t and 1/60 s earlier with the wheel change applied, and the loose wheels.
struct BoxenWagen {
  WagenZustand jetzt;
  WagenZustand vorher;
  LoseRaeder lose;
};

class BoxenstoppAblauf {
 public:
  explicit BoxenstoppAblauf(const WagenModell& wagen);

  const Fahrt& fahrt() const { return fahrt_; }
  const std::vector<Vec3>& rear_lights() const { return hecklichter_; }

  BoxenWagen car(float t) const;
  // The world settings with the hose's flow `fluss` (0 while no fuel flows).
  Aufnahme frame_settings(float t, const WagenZustand& wagen, float fluss) const;

 private:
  Fahrt fahrt_;
  std::vector<Vec3> hecklichter_;     // the two outer rear lights, car frame
  std::array<float, RAEDER> halt_{};  // the wheels' spin angles as they came to rest
};

// The car's part records of the loose wheels, drawn again with the mesh of their corner: the
// first lose.size() records.
std::array<Teil, RAEDER> loose_wheel_parts(const LoseRaeder& lose, const std::array<float, RAEDER>& radradien);

std::array<Spur, SPUREN> pit_rubber_strips(const Fahrt& fahrt, float t);

// The two garage lamps and, while the brake lights burn, one red lamp per rear light.
Lampenliste pit_lamps(const std::vector<Vec3>& hecklichter, const WagenZustand& wagen);

}  // namespace quorvalen
