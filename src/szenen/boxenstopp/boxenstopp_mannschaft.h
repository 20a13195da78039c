// What the crew of seven does at scene time t: four wheel men kneeling at their corners with
// their wheel guns, taking the old wheel off, laying it down, bringing the new one and
// tightening it; the fuel man with the nozzle in the car; the lollipop man holding the sign in
// front of the car's nose until he lifts it; the driver in his seat.
#pragma once

#include <array>

#include "szenen/boxenstopp/boxenstopp_fahrt.h"
#include "szenen/buehne/gerippe.h"
#include "szenen/buehne/matrizen.h"

namespace quorvalen {

inline constexpr std::size_t MANNSCHAFT = 7;

struct BoxenPosen {
  // Wheel men of corners 0 to 3, fuel man, lollipop man, driver.
  std::array<Figur, MANNSCHAFT> figuren;
  std::array<Mat4, RAEDER> schrauber{};  // wheel guns, one per wheel man
  Mat4 stange = IDENTITAET;              // lollipop pole
  Mat4 schild = IDENTITAET;              // lollipop sign
  Mat4 tankkopf = IDENTITAET;            // fuel nozzle
  bool tanken = false;                   // fuel flows
};

BoxenPosen pit_stop_poses(const Fahrt& fahrt, float t);

}  // namespace quorvalen
