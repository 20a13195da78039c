// The winners on the podium at scene time u: they shake their bottles until the corks pop at
// 0.35 s, spray (strongly at first, weakening until 3 s), and from 2.8 s to 3.5 s each lifts
// the bottle from both hands in front of the chest to one raised hand. A pure function of the
// podium point and u, shared by the picture, the corks and the fluid physics.
#pragma once

#include <array>

#include "szenen/buehne/gerippe.h"
#include "szenen/physik/flaschen.h"
#include "szenen/physik/fluessig.h"

namespace quorvalen {

struct WorldAssets;

// When the corks pop.
inline constexpr float KORKEN_KNALL = 0.35f;

struct Gewinner {
  Figur figur;
  Vec3 flasche;     // the bottle point, between the hands
  Vec3 achse;       // unit, along the spray
  Vec3 duese;       // 0.19 m along the axis
  float tempo = 0;  // spray speed, m/s
};

// The three winners in podium order: centre, second, third.
std::array<Gewinner, 3> podium_choreography(Vec3 podium, float u);

// The winner's figure: action kind 5 with the lift and the sway as its amounts.
Figur winner_figure(const WinnerFigure& winner);

// The hands of a winner's skeleton: the -x hand, which holds the raised bottle, then the +x hand.
WinnerHands winner_hands();

// The podium's champagne with the share of the full 800,000 droplets, sprayed from the winners'
// bottles, colliding with the parked car.
Fluessigkeit podium_fluid_state(const WorldAssets& welt, float anteil);

}  // namespace quorvalen
