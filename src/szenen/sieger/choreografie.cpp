/*
 * Turns the bottle choreography of podium_bottles into figures: each winner becomes a lifting
 * action placed and turned as given. The same hand positions, read from the figure's skeleton,
 * drive both the drawn bottles and the fluid source.
 */
#include "szenen/sieger/choreografie.h"

#include "szenen/figuren/haltung.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

Figur winner_figure(const WinnerFigure& winner) {
  Figur f;
  f.aktion = {handlung::HOCHHALTEN, winner.lift, winner.sway};
  f.ort = winner.position;
  f.richtung = winner.heading;
  return f;
}

// The hands come from the posed skeleton, so the bottles stay in the figure's hands in every pose.
WinnerHands winner_hands() {
  return [](const WinnerFigure& winner) {
    const Gerippe g = skeleton_of(winner_figure(winner));
    return std::array<Vec3, 2>{g.haende[0], g.haende[1]};
  };
}

std::array<Gewinner, 3> podium_choreography(Vec3 podium, float u) {
  const std::array<WinnerBottle, 3> flaschen = podium_bottles(podium, u, winner_hands());
  std::array<Gewinner, 3> sieger;
  for (std::size_t i = 0; i < sieger.size(); ++i) {
    const WinnerBottle& b = flaschen[i];
    sieger[i] = {winner_figure(b.figure), b.point, b.axis, b.nozzle, b.speed};
  }
  return sieger;
}

Fluessigkeit podium_fluid_state(const WorldAssets& welt, float anteil) {
  const Vec3 p = welt.track.podium_anchor;
  return create_fluid_state(p, anteil, car_body_of(welt.car), podium_bottle_source(p, winner_hands()));
}

}  // namespace quorvalen
