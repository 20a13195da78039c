// The world for the solvers' tests and the physics benchmark: the real one every scene shares,
// built once, and winners whose hands hold the bottle in front of the chest (the crew figures'
// skeleton is not in the program yet).
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "szenen/physik/flaschen.h"
#include "szenen/physik/fluessig.h"
#include "szenen/physik/kies.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/welt/welt.h"

namespace quorvalen::fixture {

inline const WorldAssets& world() {
  static const WorldAssets built = [] {
    Ergebnis<WorldAssets> w = build_world_assets();
    if (!w.ok()) {
      std::fprintf(stderr, "no world: %s\n", w.fehler().c_str());
      std::abort();
    }
    return std::move(*w);
  }();
  return built;
}

inline TrapRecord trap() { return trap_record(world().track); }
inline Vec3 podium() { return world().track.podium_anchor; }

inline Kies gravel_bed(float share) { return std::move(*create_gravel_state(world().track, world().car, share)); }

// Hands 0.3 m in front of the chest, the first a little higher.
inline WinnerHands chest_hands() {
  return [](const WinnerFigure& f) {
    const Vec3 forward{std::sin(f.heading), 0.0f, std::cos(f.heading)};
    const Vec3 side{std::cos(f.heading), 0.0f, -std::sin(f.heading)};
    const Vec3 chest = f.position + Vec3{0.0f, 1.2f + 0.5f * f.lift, 0.0f} + 0.3f * forward;
    return std::array<Vec3, 2>{chest + 0.1f * side + Vec3{0.0f, 0.05f, 0.0f}, chest - 0.1f * side};
  };
}

inline Fluessigkeit fluid(float share) {
  return create_fluid_state(podium(), share, car_body_of(world().car), podium_bottle_source(podium(), chest_hands()));
}

}  // namespace quorvalen::fixture
