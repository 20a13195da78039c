/*
 * Works out the podium frame's non-fluid content from the podium point and the animation time u:
 * the camera path, dusk light with eight spot lamps, the parked car, bottle and cork matrices, and
 * the confetti uniform. Every function here is computed only from its arguments and keeps no state
 * between calls, so any frame can be recomputed in any order.
 */
#include "szenen/sieger/sieger_ablauf.h"

#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/sieger/choreografie.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

constexpr float GRAD = 0.017453292f;
// clang-format off
constexpr Wetter DAEMMERUNG{2, 12, 1.4f, {1.0f, 0.5f, 0.24f}, {0.05f, 0.08f, 0.22f}, {0.8f, 0.38f, 0.22f},
                            {0.05f, 0.045f, 0.05f}, {0.30f, 0.20f, 0.18f}, 0.0008f, 0.45f, 0.15f, 0.95f};
// clang-format on
constexpr float KEGEL_WEICH = 0.12f;
// Hidden corks lie far below the ground.
constexpr Mat4 VERSTECKT = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -50, 0, 1};

// Linear blend: f = 0 gives a, and f = 1 gives b.
Vec3 mix(Vec3 a, Vec3 b, float f) { return a + f * (b - a); }

// A spot lamp at `ort` aimed at `ziel`.
Lampe spot(Vec3 ort, float reichweite, Vec3 farbe, float kegel_cos, Vec3 ziel) {
  // If the target equals the lamp position, the lamp points straight down instead of failing to
  // normalise.
  const Vec3 r = normalize_or(ziel - ort, {0, -1, 0});
  // Packs position with range, colour with cone cosine, and direction with the shared edge
  // softness.
  return {{ort.x, ort.y, ort.z, reichweite}, {farbe.x, farbe.y, farbe.z, kegel_cos}, {r.x, r.y, r.z, KEGEL_WEICH}};
}

// Columns x, y, z of a frame whose y axis is `oben` (unit), at `ort`.
Mat4 frame_along(Vec3 oben, Vec3 ort) {
  // The reference switches to x when oben is nearly along z, so the cross product cannot vanish.
  const Vec3 bezug = std::abs(oben.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  const Vec3 x = normalize_or(cross(oben, bezug), {1, 0, 0});
  // x is perpendicular to oben and both are unit length, so z is unit length without normalising.
  const Vec3 z = cross(x, oben);
  return {x.x, x.y, x.z, 0, oben.x, oben.y, oben.z, 0, z.x, z.y, z.z, 0, ort.x, ort.y, ort.z, 1};
}

}  // namespace

Vec3 parked_car_position(Vec3 podium) { return {podium.x + 0.5f, 0, podium.z - 10.5f}; }

WagenZustand parked_car(const WagenModell& wagen, Vec3 podium) {
  // Turns the car 90° about y, then moves it to the parked position.
  const Mat4 aufbau = mat4_mul(translation(parked_car_position(podium)), rotation_y(90 * GRAD));
  const float f = 0.012f;
  return car_state_from_body(wheel_pivots(wagen), aufbau, {}, 0, {}, {f, f, f, f}, {0, 1, 1, 0, 0});
}

Kamera podium_camera(Vec3 p, float v) {
  // a eases over the first 6 s. b starts at 2.4 s and completes at 5.2 s, swinging the eye and the
  // target from the podium to the car below. At v = 0 the eye is at p + (-15, 1.5, -9).
  const float a = smoothstep01(v / 6);
  const float b = smoothstep01((v - 2.4f) / 2.8f);
  const Vec3 auge = mix({p.x - 15 + 2 * a, p.y + 1.5f, p.z - 9 + 0.6f * a}, {p.x - 7.5f, 2.3f, p.z - 12.6f}, b);
  const Vec3 ziel = mix(p + Vec3{0.5f, 2.2f, -2.8f}, {p.x + 0.8f, 1.0f, p.z - 10.5f}, b);
  return {auge, ziel, 44};
}

Aufnahme podium_frame(Vec3 p, float u) {
  Aufnahme a = camera_frame(DAEMMERUNG, u, [p](float v) { return podium_camera(p, v); });
  a.szene2 = {1, 0, 0};  // the track's lamp fittings glow
  a.schatten_mitte = {p.x, p.y - 2.5f, p.z - 4};
  a.schatten_halbe_groesse = 13;
  const Vec3 warm_seite{34, 29.24f, 23.12f}, warm_mitte{40, 34.4f, 27.2f}, kalt{17.6f, 19.36f, 22};
  // Three warm spots sit out at z -13.5 to -14 facing the podium, three cooler ones at z +2.2, and
  // two low coloured ones beside the car.
  a.lampen = {
      spot(p + Vec3{-6, 4.5f, -13.5f}, 34, warm_seite, 0.9800666f, p + Vec3{-2.5f, 1.9f, 0}),
      spot(p + Vec3{0, 5, -14}, 34, warm_mitte, 0.9838437f, p + Vec3{0, 2.3f, 0}),
      spot(p + Vec3{6, 4.5f, -13.5f}, 34, warm_seite, 0.9800666f, p + Vec3{2.5f, 1.7f, 0}),
      spot(p + Vec3{-3.3f, 3.3f, 2.2f}, 18, kalt, 0.8525245f, p + Vec3{-2, 1, -3.5f}),
      spot(p + Vec3{0, 3.3f, 2.2f}, 18, kalt, 0.8525245f, p + Vec3{0, 1.5f, -3.5f}),
      spot(p + Vec3{3.3f, 3.3f, 2.2f}, 18, kalt, 0.8525245f, p + Vec3{2, 1, -3.5f}),
      spot({p.x - 9, 0.4f, p.z - 10}, 24, {10, 18, 40}, 0.9553365f, p + Vec3{-1, 3, -5}),
      spot({p.x + 9, 0.4f, p.z - 10}, 24, {40, 18, 4.8f}, 0.9553365f, p + Vec3{1, 3, -5}),
  };
  return a;
}

// Moving the origin 0.11 m back along the axis makes the given point sit 0.11 m up the bottle's
// own y.
Mat4 bottle_placement(const FlaschenStand& f) { return frame_along(f.achse, f.punkt - 0.11f * f.achse); }

Mat4 cork_placement(std::size_t i, float u, const FlaschenStand& jetzt, const FlaschenStand& knall) {
  // Until the pop, the cork rides 0.02 m out along the bottle's current axis, so it follows the
  // hand.
  if (u < KORKEN_KNALL) return frame_along(jetzt.achse, jetzt.punkt + 0.02f * jetzt.achse);
  if (u > SIEGER_KORKEN_WEG) return VERSTECKT;
  const float f = u - KORKEN_KNALL;
  const float k = static_cast<float>(i);
  // Ballistic flight: 13 + i m/s along the pop axis, minus half of 9.81 m/s² times f². For cork 1
  // at f = 0.5, that is 7 m along the axis and a drop of about 1.23 m.
  const Vec3 ort = knall.punkt + 0.02f * knall.achse + ((13 + k) * f) * knall.achse - Vec3{0, 4.905f * f * f, 0};
  if (ort.y < 0) return VERSTECKT;
  // Tumbling: the cork's axis turns about the vertical and nods.
  const float l = (21 + 3 * k) * f;
  const Mat4 taumel = mat4_mul(rotation_y(l), rotation_x(0.3f * std::sin(0.7f * l)));
  Mat4 m = mat4_mul(taumel, frame_along(knall.achse, {}));
  // Elements 12 to 14 hold the translation, as in frame_along's last column, replacing its zero
  // origin.
  m[12] = ort.x;
  m[13] = ort.y;
  m[14] = ort.z;
  return m;
}

KonfettiWerte podium_confetti(Vec3 p, float u) {
  KonfettiWerte w{};
  w.zeit = {u, 1, 0, 1};
  w.wagen = {0, 0, 0, 1.3f};
  w.luft_hi = {0, 0, 0, 0.028f};  // pieces of 28 mm
  w.boden = {p.x, p.y, p.z, 0};
  w.kanone_a = {p.x - 6.6f, p.y + 0.15f, p.z - 3.1f, 0.6f};
  w.kanone_b = {p.x + 6.6f, p.y + 0.15f, p.z - 3.1f, 0.68f};
  // The two aim vectors mirror each other in x, so each cannon leans toward the other side of the
  // podium.
  w.ziel_a = {0.36387703f, 0.9096925f, -0.20013236f, 13};
  w.ziel_b = {-0.36387703f, 0.9096925f, -0.20013236f, 13};
  w.boden_hoehe = {0, 1, 0, 0};  // ground at 0, the podium stands at boden.xyz
  w.stapel = {KONFETTI_STAPEL, SIEGER_SCHNIPSEL, 0, 0};
  return w;
}

}  // namespace quorvalen
