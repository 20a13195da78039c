#include "szenen/ziel/ziel_ablauf.h"

#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

// clang-format off
constexpr float TEMPO = 17;           // m/s along +x
constexpr float WEG_BEI_NULL = -34;   // x of the car's origin at t = 0
constexpr float SPUR_Z = -1;          // the car's line
constexpr Wetter ZIELLICHT{27, 10, 3.3f, {1.0f, 0.9f, 0.76f}, {0.18f, 0.34f, 0.74f}, {0.66f, 0.70f, 0.78f},
                           {0.16f, 0.17f, 0.12f}, {0.60f, 0.64f, 0.72f}, 0.0005f, 0.40f, 0, 0.66f};
// clang-format on

float mix(float a, float b, float f) { return a + (b - a) * f; }

}  // namespace

ZielAblauf::ZielAblauf(const WagenModell& wagen)
    : drehpunkte_(wheel_pivots(wagen)),
      radradius_(wheel_radii(wagen)[0]),
      nase_z_(wagen.teile.at(0).kasten_max.z),
      heck_z_(wagen.teile.at(0).kasten_min.z) {}

WagenZustand ZielAblauf::car(float t) const { return finish_car_pose(drehpunkte_, radradius_, t); }

Kamera ZielAblauf::camera(float u) const {
  const float a = smoothstep01((u - 2.2f) / 1.2f);
  const float b = smoothstep01((u - 3.4f) / 3.6f);
  // Low beside the straight, following a point 1.5 m ahead of the car's origin until 2.2 s;
  // then it turns to the carpet behind the car and rises while the confetti settles.
  return {{13.5f - 0.35f * u, 0.95f + 0.06f * u, 5.2f},
          {mix(TEMPO * u - 32.5f, -3, a), 0.75f + a * (1.45f - 0.5f * b), SPUR_Z + 0.5f * a},
          38};
}

Aufnahme ZielAblauf::frame_settings(float t) const {
  Aufnahme a = camera_frame(ZIELLICHT, t, [this](float u) { return camera(u); });
  a.schatten_mitte = {-2, 0, 0};
  a.schatten_halbe_groesse = 22;
  return a;
}

KonfettiWerte ZielAblauf::confetti_values(float t, std::uint32_t schnipsel) const {
  KonfettiWerte w{};
  w.zeit = {t, 0, nase_z_ + WEG_BEI_NULL, TEMPO};
  // Upward, forward suction and falling speed in m/s.
  w.wagen = {SPUR_Z, 7.0f, 12.0f, 1.15f};
  w.masse = {nase_z_ - heck_z_, 0.5f * std::abs(drehpunkte_[0].x - drehpunkte_[1].x), nase_z_ - drehpunkte_[0].z,
             nase_z_ - drehpunkte_[2].z};
  w.luft_lo = {0, 0, 0, 1};           // every piece lies on the carpet
  w.luft_hi = {0, 0, 0, 0.014f};      // 14 mm pieces
  w.boden = {-130, -8.6f, 60, 7.6f};  // the carpet: x from -130 to 60 m, z from -8.6 to 7.6 m
  w.stapel = {KONFETTI_STAPEL, schnipsel, 0, 0};
  return w;
}

}  // namespace quorvalen
