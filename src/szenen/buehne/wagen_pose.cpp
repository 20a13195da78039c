/*
 * Builds car states and turns a state into the nine GPU part records. car_state_from_body places
 * hubs and headings from a body matrix, and finish_car_pose feeds it a scripted drive.
 * car_part_poses sets vorher equal to modell; write_car_frame later overwrites vorher and the
 * previous spin with the values of an earlier state.
 */
#include "szenen/buehne/wagen_pose.h"

#include <cmath>

namespace quorvalen {

WagenZustand car_state_from_body(const std::array<Vec3, RAEDER>& drehpunkte, const Mat4& aufbau,
                                 const std::array<float, RAEDER>& federweg, float lenkwinkel,
                                 const std::array<float, RAEDER>& drehungen,
                                 const std::array<float, RAEDER>& einfederungen, const std::array<float, 5>& lichter) {
  WagenZustand z;
  z.aufbau = aufbau;
  z.lichter = lichter;
  // A steering angle of 0 gives (0,0,1), the same as geradeaus; a positive angle tilts the heading
  // towards +x.
  const Vec3 gelenkt = transform_direction(aufbau, {std::sin(lenkwinkel), 0, std::cos(lenkwinkel)});
  const Vec3 geradeaus = transform_direction(aufbau, {0, 0, 1});
  for (std::size_t k = 0; k < RAEDER; ++k) {
    RadZustand& rad = z.raeder[k];
    const Vec3 h = drehpunkte[k];
    // Suspension travel raises the pivot in model y before the body carries it into the world.
    rad.mitte = transform_point(aufbau, {h.x, h.y + federweg[k], h.z});
    rad.richtung = k < 2 ? gelenkt : geradeaus;
    rad.drehung = drehungen[k];
    rad.einfederung = einfederungen[k];
  }
  return z;
}

WagenZustand finish_car_pose(const std::array<Vec3, RAEDER>& drehpunkte, float radradius, float t) {
  const float weg = 17 * t;
  // At t = 2 s the distance weg is 34 m, so x is 0, as the header states.
  Mat4 aufbau = translation({weg - 34, 0, -1});
  aufbau = mat4_mul(aufbau, rotation_y(1.5707964f));
  aufbau = mat4_mul(aufbau, rotation_x(0.004f * std::sin(5.3f * t)));
  aufbau = mat4_mul(aufbau, rotation_z(0.003f * std::sin(4.1f * t)));
  // Rolling without slip: the spin equals distance over radius, so 34 m at a 0.34 m radius gives
  // 100 rad.
  const float drehung = weg / radradius;
  return car_state_from_body(drehpunkte, aufbau, {}, 0, {drehung, drehung, drehung, drehung},
                             {0.012f, 0.012f, 0.012f, 0.012f}, {1, 1, 1, 0, 0});
}

std::array<Teil, WAGEN_TEILE> car_part_poses(const std::array<float, RAEDER>& radradien, const WagenZustand& zustand) {
  std::array<Teil, WAGEN_TEILE> teile;
  // All nine records start at the body placement; wheels 1-4 and callipers 5-8 are overwritten
  // below.
  teile.fill(Teil{zustand.aufbau, zustand.aufbau, {}, {}});
  for (std::size_t j = 0; j < RAEDER; ++j) {
    const RadZustand& rad = zustand.raeder[j];
    // The heading is flattened onto the ground plane. It falls back to (0,1,0) when richtung has
    // neither an x nor a z part.
    const Vec3 f = normalize_or({rad.richtung.x, 0, rad.richtung.z}, {0, 1, 0});
    // The heading turned a quarter about y: f = (0,0,1) gives x = (1,0,0).
    const Vec3 x{f.z, 0, -f.x};
    const Mat4 rahmen{x.x, x.y, x.z, 0, 0, 1, 0, 0, f.x, f.y, f.z, 0, rad.mitte.x, rad.mitte.y, rad.mitte.z, 1};

    Teil& radteil = teile[1 + j];
    // A freely placed wheel uses its own matrix and gets no tyre squash.
    const Mat4 lage = rad.lage.value_or(rahmen);
    radteil.modell = lage;
    radteil.vorher = lage;
    const float einfederung = rad.lage ? 0.0f : rad.einfederung;
    radteil.rad = {rad.drehung, einfederung, radradien[j], rad.drehung};
    const Flachstelle& flach = zustand.flachstellen[j];
    // The new-tyre flag replaces any flat spot.
    radteil.reifen = rad.neu ? Vec4f{1, 0, 0, 0} : Vec4f{0, flach.tiefe, flach.winkel, 0};

    // Callipers take the wheel frame without spin. Their rad stays zero, so the wheel radius reads
    // 0, meaning "no wheel".
    teile[5 + j] = Teil{rahmen, rahmen, {}, {}};
  }
  return teile;
}

}  // namespace quorvalen
