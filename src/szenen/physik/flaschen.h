// Where the three winners' bottles on the podium point and how hard they spray, at scene time
// u: the choreography's bottle part. The hand positions come from the crew figures' skeleton,
// handed in, so the fluid solver and the podium scene read the same bottles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "szenen/physik/fluessig.h"
#include "szenen/physik/vektor.h"

namespace quorvalen {

// One winner's figure at time u, as the skeleton needs it: action kind 5 with two amounts.
struct WinnerFigure {
  Vec3 position;
  float heading = 0;
  float lift = 0;  // the action's first amount: the bottle raised to one hand, 0..1
  float sway = 0;  // the action's second amount
};

// The two hand points (H1, H2) of a winner's figure: H1 holds the bottle once it is raised.
using WinnerHands = std::function<std::array<Vec3, 2>(const WinnerFigure&)>;

struct WinnerBottle {
  WinnerFigure figure;
  Vec3 point;   // the bottle, between the hands
  Vec3 axis;    // unit, along the spray
  Vec3 nozzle;  // 0.19 m along the axis from the point
  float speed = 0;
};

// The three winners (centre, second, third) at scene time u for the podium point P.
std::array<WinnerBottle, 3> podium_bottles(Vec3 podium, float u, const WinnerHands& hands);

// The fluid solver's bottles: podium_bottles at u = tick ÷ 60.
BottleSource podium_bottle_source(Vec3 podium, WinnerHands hands);

}  // namespace quorvalen
