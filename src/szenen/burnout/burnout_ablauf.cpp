/*
 * Computes the inputs of each burnout frame on the processor. These are the camera path, the
 * evening weather, lamps at the tail lights plus one fill lamp, rubber strips, the start-light
 * count, and the smoke uniform. frame_settings and smoke_values both take the body from car(t) and
 * the same tail-light anchors, so lamps and smoke agree on where the car is.
 */
#include "szenen/burnout/burnout_ablauf.h"

#include <algorithm>
#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

constexpr float START_X = -14, START_Z = -2.6f;  // the car's origin before the launch
constexpr float BESCHLEUNIGUNG = 9.5f;
constexpr float LEBENSDAUER = 3.2f;  // of a smoke face, s
constexpr float RAUCH_ENDE = 5.2f;   // no face is reborn after this, s
constexpr float SPUR_BREITE = 0.15f;

// clang-format off
constexpr Wetter ABENDLICHT{5.5f, 14, 3.6f, {1.0f, 0.6f, 0.28f}, {0.11f, 0.19f, 0.44f}, {0.8f, 0.44f, 0.22f},
                            {0.12f, 0.09f, 0.07f}, {0.72f, 0.45f, 0.27f}, 0.0009f, 0.35f, 0, 0.64f};
// clang-format on

Kamera camera_at(float u) {
  // s1 eases the camera's rise and shift over 4.2 s from 4.7 s; s2 swings the aim over 1.3 s from
  // 4.5 s.
  const float s1 = smoothstep01((u - 4.7f) / 4.2f);
  const float s2 = smoothstep01((u - 4.5f) / 1.3f);
  // Low behind and left of the car; after the launch its aim follows the car for up to 6 m.
  return {{-20.6f, 0.5f + 0.03f * u + 0.45f * s1, -5.6f + 0.05f * u + 0.3f * s1},
          {-13.2f + s2 * std::min(0.85f * burnout_launch_distance(u), 6.0f), 0.95f - 0.15f * s1, -2.2f + 3 * s1},
          36};
}

// One more start light every 0.75 s from 0.95 s, all five at 3.95 s, all out at the launch.
float lit_columns(float t) {
  // All lights are out from the start signal on.
  if (t >= BURNOUT_START_SIGNAL) return 0;
  // For example, t = 0.95 gives 1 light and t = 2.45 gives 3. t = 0 gives floor(-0.27) = -1, which
  // the clamp raises to 0.
  return std::clamp(std::floor((t - 0.95f) / 0.75f + 1), 0.0f, 5.0f);
}

std::vector<Vec3> tail_lights(const WagenModell& wagen) {
  std::vector<Vec3> lichter;
  for (const WagenAnker& anker : wagen.anker)
    if (anker.art == 1) lichter.push_back(anker.ort);
  return lichter;
}

}  // namespace

BurnoutAblauf::BurnoutAblauf(const WagenModell& wagen, std::uint32_t flaechen)
    : ruecklichter_(tail_lights(wagen)),
      fahrt_(build_burnout_drive(wheel_pivots(wagen), wheel_radii(wagen))),
      flaechen_(flaechen) {}

Aufnahme BurnoutAblauf::frame_settings(float t) const {
  Aufnahme a = camera_frame(ABENDLICHT, t, camera_at);
  const float bremse = burnout_brake(t);
  const Mat4 aufbau = car(t).aufbau;
  // The glow is 0.35 with no brake and 1 at full brake.
  const float glut = 0.65f * bremse + 0.35f;
  // At most two tail-light lamps are added, whatever the model holds.
  for (std::size_t i = 0; i < std::min<std::size_t>(ruecklichter_.size(), 2); ++i) {
    const Vec3 p = transform_point(aufbau, ruecklichter_[i]);
    a.lampen.push_back(Lampe{{p.x, p.y, p.z, 6}, {1.1f * glut, 0.03f * glut, 0.01f * glut, -2}, {0, -1, 0, 0.1f}});
  }
  const Vec3 auge = a.kamera.auge;
  a.lampen.push_back(Lampe{{-19.6f, auge.y + 2.5f, auge.z - 1.5f, 30}, {0.55f, 0.42f, 0.3f, -2}, {0, -1, 0, 0.1f}});

  // Rubber: a patch under each rear wheel, and from the launch a streak behind each.
  const Vec3 links = fahrt_.drehpunkte[2], rechts = fahrt_.drehpunkte[3];
  // The rear pivot's model z is laid along world x, plus the start x: this is where the rear axle
  // stands before the launch.
  const float achse = links.z + START_X;
  const float halbe_spur = (links.x - rechts.x) / 2;
  const float deckung = 0.6f + 0.35f * smoothstep01(t / BURNOUT_START_SIGNAL);
  const float d = burnout_launch_distance(t);
  std::size_t n = 0;
  // Two wheels with up to two strips each use at most 4 of the 8 slots.
  for (const float z : {START_Z - halbe_spur, START_Z + halbe_spur}) {
    // The patch reaches from 0.75 m behind to 0.22 m ahead of the axle; its coverage grows from
    // 0.6 to 0.95 up to the signal.
    a.gummi[n++] = Spur{{achse - 0.75f, achse + 0.22f, z, SPUR_BREITE}, {deckung, 0.5f, 0.12f, 0}};
    // The streak runs from the axle to the distance driven, with a 9 m run-out.
    if (d > 0) a.gummi[n++] = Spur{{achse, achse + d, z, SPUR_BREITE}, {0.95f, 0.02f, 0.04f, 9}};
  }
  a.szene2 = {0, lit_columns(t), 0};
  // The shadow box follows the car; at d = 0 it is centred at x = -16 with a half size of 14.
  a.schatten_mitte = {d - 16, 0, START_Z};
  a.schatten_halbe_groesse = 14;
  return a;
}

RauchWerte BurnoutAblauf::smoke_values(float t) const {
  const Vec3 links = fahrt_.drehpunkte[2], rechts = fahrt_.drehpunkte[3];
  RauchWerte w{};
  w.wagen = {START_X, START_Z, BURNOUT_START_SIGNAL, BESCHLEUNIGUNG};
  w.zeit = {t, LEBENSDAUER, RAUCH_ENDE, static_cast<float>(flaechen_)};
  w.wind = {0.35f, 0, 0.55f, 2.3f};
  // Each tyre is given as model z, then minus model x: along and across the car.
  w.reifen = {links.z, -links.x, rechts.z, -rechts.x};
  // The light strength for the smoke runs from 1 to 2.6 with the brake.
  const float staerke = 1 + 1.6f * burnout_brake(t);
  const Mat4 aufbau = car(t).aufbau;
  std::array<Vec4f*, 2> rueck{&w.rueck_l, &w.rueck_r};
  for (std::size_t i = 0; i < std::min<std::size_t>(ruecklichter_.size(), 2); ++i) {
    const Vec3 p = transform_point(aufbau, ruecklichter_[i]);
    *rueck[i] = {p.x, p.y, p.z, staerke};
  }
  // Faces are reborn cyclically over one lifetime, and the fraction of the current cycle picks the
  // oldest one. At t = 1.6 s, 0.5 of 1800 gives face 901. After 5.2 s the time is held, so the
  // fraction stays 0.625 and the oldest face stays 1126.
  const float x = std::min(t, RAUCH_ENDE) / LEBENSDAUER;
  const float anteil = x - std::floor(x);
  const auto aelteste = static_cast<std::uint32_t>(std::floor(anteil * static_cast<float>(flaechen_))) + 1;
  // The modulo wraps 1800 back to 0 at the end of a cycle.
  w.erster = {aelteste % flaechen_, flaechen_, 3000, 0};
  return w;
}

}  // namespace quorvalen
