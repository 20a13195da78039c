// The pit equipment the crew works with, as meshes for the track pipelines: the fuel rig with
// its boom, tyre stacks and the tool cart in world coordinates, and in their own frames the
// wheel gun, the lollipop's pole and sign and the fuel nozzle, which the crew moves. The fuel
// hose hangs from the boom to the nozzle and is rebuilt whenever the nozzle moves.
#pragma once

#include "netz/netz.h"
#include "szenen/buehne/matrizen.h"

namespace quorvalen {

inline constexpr Vec3 SCHLAUCH_ANSATZ{0, 0, -0.26f};  // where the hose meets the nozzle, nozzle frame
inline constexpr Vec3 TANKKOPF_RICHTUNG{0, -0.34893736f, -0.93714607f};  // into the car's fuel opening

// A placement whose z axis is `vorn` and whose y axis leans towards `oben`.
Mat4 placement_from_direction(Vec3 ort, Vec3 vorn, Vec3 oben);

// 24 sagging pieces from the boom's end to `ende`: always 432 vertices and 1152 indices, so a
// hose to any end point fits the same buffers. uv.y runs along the hose for the flow marks.
void build_hose_mesh(Netz& netz, Vec3 ende);

// The hose's end while the nozzle rests on the car.
Vec3 resting_hose_end();

Netz build_pit_equipment();  // world coordinates
Netz build_wheel_gun();
Netz build_lollipop_pole();  // along its own +y
Netz build_lollipop_sign();  // facing along its own z
Netz build_fuel_nozzle();    // pointing along its own +z

}  // namespace quorvalen
