/*
 * Turns the shared world into the inputs of the physics solvers. It copies the track's trap and
 * run-off fields into a TrapRecord, copies the car's body part into a CarBodyMesh, and builds the
 * gravel state from the trap, a track locator, the wheel pivots and a wheel radius.
 */
#include "szenen/lauf/physik_stoff.h"

namespace quorvalen {

TrapRecord trap_record_of(const TrackLayout& t) {
  TrapRecord r;
  r.centre_x = t.trap_centre.x;
  r.base_height = t.trap_centre.y;
  r.centre_z = t.trap_centre.z;
  r.axis_x = t.trap_axis.x;
  r.axis_y = t.trap_axis.y;
  r.axis_z = t.trap_axis.z;
  r.half_length = t.trap_half_length;
  r.half_width = t.trap_half_width;
  r.depth = t.trap_bed_depth;
  r.bend_centre_x = t.runoff_centre.x;
  r.unused = t.runoff_centre.y;
  r.bend_centre_z = t.runoff_centre.z;
  r.bend_radius = t.runoff_radius;
  r.path_start_x = t.runoff_anchor.x;
  r.path_start_y = t.runoff_anchor.y;
  r.path_start_z = t.runoff_anchor.z;
  r.edge_angle = t.runoff_angle;
  r.edge_start = t.runoff_from;
  r.edge_end = t.runoff_to;
  r.edge_height = t.runoff_width;
  r.edge_width = t.runoff_taper;
  return r;
}

CarBodyMesh car_body_of(const WagenModell& car) {
  CarBodyMesh body;
  // A model without parts yields an empty mesh with default box values.
  if (car.teile.empty()) return body;
  const WagenTeil& part = car.teile[wagen_teil::AUFBAU];
  body.box_min = part.kasten_min;
  body.box_max = part.kasten_max;
  // Both copies stop at the end of the model's shared arrays, so a part whose range runs past them
  // gives a shorter mesh instead of reading past the end.
  for (uint32_t i = 0; i < part.ecken && part.erste_ecke + i < car.ecken.size(); ++i)
    body.vertices.push_back(car.ecken[part.erste_ecke + i].ort);
  for (uint32_t i = 0; i < part.indizes && part.erster_index + i < car.indizes.size(); ++i)
    body.indices.push_back(car.indizes[part.erster_index + i]);
  return body;
}

Ergebnis<Kies> gravel_state_of(const WorldAssets& world, float share) {
  // The part list must reach wagen_teil::ANZAHL so that all four wheels indexed below exist.
  if (world.car.teile.size() < wagen_teil::ANZAHL) return fehler("das Wagenmodell hat keine vier Raeder");
  std::array<Vec3, 4> anchors;
  // The four wheels are taken as consecutive parts starting at RAD_VORN_RECHTS.
  for (uint32_t w = 0; w < 4; ++w) anchors[w] = world.car.teile[wagen_teil::RAD_VORN_RECHTS + w].drehpunkt;
  // The radius of the first wheel is used for all four.
  const float radius = wheel_radius(world.car.teile[wagen_teil::RAD_VORN_RECHTS]);
  const TrackLayout* track = &world.track;
  // Mode 1 selects the windowed search; any other mode searches the full track. The lambda keeps a
  // pointer to world.track, so the locator must not outlive the world.
  TrackLocator locate = [track](Vec3 point, int mode, float hint) {
    return locate_on_track(*track, point, mode == 1 ? TrackSearch::window : TrackSearch::full, hint);
  };
  return create_gravel_state(trap_record_of(world.track), locate, share, anchors, radius);
}

}  // namespace quorvalen
