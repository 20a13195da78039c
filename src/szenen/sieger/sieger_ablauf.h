// What a podium frame shows besides the winners and the champagne, worked out on the
// processor: the parked car below the balcony, the bottles in the winners' hands and the corks
// that pop at 0.35 s, the two confetti cannons, the dusk light with its eight lamps and the
// camera that swings from the podium down to the car.
#pragma once

#include <array>
#include <cstddef>

#include "szenen/buehne/buehne.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/effekte/konfetti.h"

namespace quorvalen {

struct WagenModell;

inline constexpr float SIEGER_KORKEN_WEG = 2.85f;  // all corks are down by then
inline constexpr std::uint32_t SIEGER_SCHNIPSEL = 15000;

// Where a bottle is and where it points (unit).
struct FlaschenStand {
  Vec3 punkt;
  Vec3 achse;
};

// Where the parked car stands relative to the podium point: below the balcony, facing +x.
Vec3 parked_car_position(Vec3 podium);
WagenZustand parked_car(const WagenModell& wagen, Vec3 podium);

Kamera podium_camera(Vec3 podium, float v);

// Light, sky, lamps, cameras of u and u - 1/60, and the shadow focus.
Aufnahme podium_frame(Vec3 podium, float u);

// A frame whose y axis is the bottle axis, its origin 0.11 m back along the axis from the point.
Mat4 bottle_placement(const FlaschenStand& flasche);

// Cork i at time u: in the bottle until the pop, then flying from where it popped (`knall`, the
// bottle at 0.35 s), tumbling, and hidden once it falls below the ground or after 2.85 s.
Mat4 cork_placement(std::size_t i, float u, const FlaschenStand& jetzt, const FlaschenStand& knall);

// The confetti uniform: the two cannons beside the podium, shot at 0.6 and 0.68 s.
KonfettiWerte podium_confetti(Vec3 podium, float u);

}  // namespace quorvalen
