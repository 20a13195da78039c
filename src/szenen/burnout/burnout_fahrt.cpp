/*
 * Integrates a car body on four sprung wheels in fixed steps and serves the result by time.
 * build_burnout_drive runs step from -3 s to 8.8 s and stores every fourth state through
 * sample_of. burnout_sample_at blends two neighbouring samples, and burnout_car_motion combines
 * that sample with the analytic burnout_launch_distance into body and wheel transforms. Every
 * lookup needs a table that has been built and holds at least two samples.
 */
#include "szenen/burnout/burnout_fahrt.h"

#include <algorithm>
#include <cmath>

#include "szenen/physik/vektor.h"

namespace quorvalen {
namespace {

constexpr float MASSE = 1180, NICK_TRAEGHEIT = 1850, ROLL_TRAEGHEIT = 430, RAD_MASSE = 32;
constexpr float FEDER = 58000, DAEMPFER = 5200, REIFEN_FEDER = 280000, REIFEN_DAEMPFER = 350;
constexpr float ECKLAST = 2893.9502f;  // the body's weight on one corner
constexpr float RADGEWICHT = 313.92f;  // 32 kg x g
constexpr float GEWICHT = 11575.801f;  // 1180 kg x g
constexpr float C0 = 0.011456679f;     // tyre compression at rest
constexpr float DT = 0.00025f;
constexpr int SCHRITTE = 47200;  // the last one at exactly 8.8 s
constexpr int SCHRITTE_JE_PROBE = 4;
constexpr float SPRINT_ENDE = 2.3157895f;  // 9.5 m/s² up to 22 m/s, then 5.2 m/s²
constexpr float PI = 3.14159265f;

// All zeros is the resting equilibrium. Four corners of ECKLAST sum to GEWICHT. The tyre at
// compression C0 pushes 280000 × 0.011457 ≈ 3207.9 N, which matches the corner load plus
// RADGEWICHT.
struct Zustand {
  float hub = 0, nicken = 0, rollen = 0;
  float d_hub = 0, d_nicken = 0, d_rollen = 0;
  std::array<float, RAEDER> weg{}, d_weg{};  // wheel travel and its rate
};

// The throttle: a ripple and five bursts before the launch.
float throttle(float t) {
  float q = 1 + 0.1f * std::sin(6.9115043f * t + 0.6f) + 0.06f * std::sin(11.938052f * t + 2);
  constexpr std::pair<float, float> STOESSE[] = {
      {0.55f, 0.7f}, {1.45f, 0.9f}, {2.6f, 0.65f}, {3.3f, 1.0f}, {4.1f, 0.7f}};
  for (const auto& [mitte, hoehe] : STOESSE) {
    // u runs from 0 to 1 over the 0.3 s centred on mitte, so sin²(πu) rises and falls once; at t =
    // 3.3 the full 1.0 of that burst is added.
    const float u = (t - mitte) / 0.3f + 0.5f;
    if (u >= 0 && u < 1) {
      const float s = std::sin(PI * u);
      q += hoehe * s * s;
    }
  }
  return q;
}

BurnoutProbe sample_of(const Zustand& z, const std::array<float, RAEDER>& radien) {
  BurnoutProbe p;
  for (std::size_t i = 0; i < RAEDER; ++i) {
    p.radhoehe[i] = radien[i] - C0 + z.weg[i];
    p.einfederung[i] = std::max(C0 - z.weg[i], 0.0f);
  }
  p.hub = z.hub;
  p.nicken = z.nicken;
  p.rollen = z.rollen;
  return p;
}

void step(Zustand& z, float t, const std::array<Vec3, RAEDER>& drehpunkte) {
  const float antrieb = throttle(t) * smoothstep01((t + 2.5f) / 0.6f);
  const float los = smoothstep01((t - BURNOUT_START_SIGNAL) / 0.0799999f);
  const float seit_los = std::max(t - BURNOUT_START_SIGNAL, 0.0f);
  // At the launch the hop force jumps to 1.25 × 520 = 650 N and then falls off with exp(-2τ),
  // halving about every 0.35 s.
  const float hopsen = ((1 - los) * antrieb + 1.25f * los * std::exp(-2 * seit_los)) * 520;
  // The rear wheels hop at 13 Hz and 14.5 Hz.
  const std::array<float, RAEDER> stoss{0, 0, hopsen * std::sin(81.68141f * t),
                                        hopsen * std::sin(91.106186f * t + 1.3f)};
  std::array<float, RAEDER> kraft{}, rad_beschl{};
  for (std::size_t i = 0; i < RAEDER; ++i) {
    const float x = drehpunkte[i].x, zl = drehpunkte[i].z;
    const float ecke = z.hub - zl * z.nicken + x * z.rollen;
    const float d_ecke = z.d_hub - zl * z.d_nicken + x * z.d_rollen;
    // ecke is the body corner's displacement from heave, pitch and roll at the pivot. Spring and
    // damper act on its difference to the wheel travel, so at rest kraft is just ECKLAST.
    kraft[i] = ECKLAST - FEDER * (ecke - z.weg[i]) - DAEMPFER * (d_ecke - z.d_weg[i]);
    const float druck = C0 - z.weg[i];
    // The tyre only pushes: off the ground, or when its damper outweighs the compression, it gives
    // 0.
    const float reifen =
        druck <= 0 ? 0.0f : std::max(REIFEN_FEDER * druck - REIFEN_DAEMPFER * z.d_weg[i] + stoss[i], 0.0f);
    rad_beschl[i] = (reifen - kraft[i] - RADGEWICHT) / RAD_MASSE;
  }
  // The launch squats the rear; the body alone feels it.
  const float hocken = -380 * ((1 - los) * (0.75f + 0.25f * antrieb) + 0.625f * los);
  std::array<float, RAEDER> aufbau = kraft;
  aufbau[2] += hocken;
  aufbau[3] += hocken;
  float summe = 0, nick_moment = 0, roll_moment = 0;
  for (std::size_t i = 0; i < RAEDER; ++i) {
    summe += aufbau[i];
    nick_moment += drehpunkte[i].z * aufbau[i];
    roll_moment += drehpunkte[i].x * aufbau[i];
  }
  const float schub = seit_los <= SPRINT_ENDE ? -5218.92f : -2856.6716f;
  const float hub_beschl = (summe - GEWICHT) / MASSE;
  const float nick_beschl = (-nick_moment + los * schub) / NICK_TRAEGHEIT;
  // The engine's torque reaction rolls the body.
  const float roll_beschl =
      (roll_moment + 480 * (0.75f + 0.25f * (antrieb + los * (1.25f - antrieb)))) / ROLL_TRAEGHEIT;

  // Every acceleration above comes from the old state. Each velocity is then updated before its
  // position, which moves with the new velocity (semi-implicit Euler).
  for (std::size_t i = 0; i < RAEDER; ++i) {
    z.d_weg[i] += rad_beschl[i] * DT;
    z.weg[i] += z.d_weg[i] * DT;
  }
  z.d_hub += hub_beschl * DT;
  z.d_nicken += nick_beschl * DT;
  z.d_rollen += roll_beschl * DT;
  z.hub += z.d_hub * DT;
  z.nicken += z.d_nicken * DT;
  z.rollen += z.d_rollen * DT;
}

float lerp(float a, float b, float f) { return a + (b - a) * f; }

}  // namespace

BurnoutFahrt build_burnout_drive(const std::array<Vec3, RAEDER>& drehpunkte, const std::array<float, RAEDER>& radien) {
  BurnoutFahrt fahrt;
  fahrt.drehpunkte = drehpunkte;
  fahrt.radien = radien;
  float frei = 0;
  for (std::size_t i = 0; i < RAEDER; ++i) frei += radien[i] - C0 - drehpunkte[i].y;
  fahrt.bodenfreiheit = frei / RAEDER;
  fahrt.proben.reserve(BURNOUT_PROBEN);
  Zustand z;
  // Each sample is taken before its step, so sample n holds the state at -3 + n × 0.001 s. k = 0,
  // 4, …, 47200 gives 11801 samples, the last at 8.8 s.
  for (int k = 0; k <= SCHRITTE; ++k) {
    if (k % SCHRITTE_JE_PROBE == 0 || k == SCHRITTE) fahrt.proben.push_back(sample_of(z, radien));
    step(z, BURNOUT_START + static_cast<float>(k) * DT, drehpunkte);
  }
  return fahrt;
}

float burnout_launch_distance(float t) {
  const float tau = std::max(t - BURNOUT_START_SIGNAL, 0.0f);
  // 4.75 τ² is half of 9.5 τ². At SPRINT_ENDE it reaches 25.47 m at 22 m/s, where the second
  // branch takes over, so distance and speed stay continuous. For example, t = 5.6 gives τ = 1 and
  // 4.75 m.
  if (tau <= SPRINT_ENDE) return 4.75f * tau * tau;
  const float u = tau - SPRINT_ENDE;
  return 2.6f * u * u + 22 * u + 25.473684f;
}

BurnoutProbe burnout_sample_at(const BurnoutFahrt& fahrt, float t) {
  // letzte = size − 2 keeps i + 1 in range. Before -3 s, f clamps to 0 on the first sample; after
  // 8.8 s it clamps to 1 on the last. For example, t = 0.0005 gives c = 3000.5, i = 3000, f = 0.5.
  const float c = (t - BURNOUT_START) / 0.001f;
  const std::size_t letzte = fahrt.proben.size() - 2;
  const std::size_t i = std::min<std::size_t>(saturating_u32(std::floor(std::max(c, 0.0f))), letzte);
  const float f = clamp_f(c - static_cast<float>(i), 0, 1);
  const BurnoutProbe& a = fahrt.proben[i];
  const BurnoutProbe& b = fahrt.proben[i + 1];
  BurnoutProbe p;
  for (std::size_t r = 0; r < RAEDER; ++r) {
    p.radhoehe[r] = lerp(a.radhoehe[r], b.radhoehe[r], f);
    p.einfederung[r] = lerp(a.einfederung[r], b.einfederung[r], f);
  }
  p.hub = lerp(a.hub, b.hub, f);
  p.nicken = lerp(a.nicken, b.nicken, f);
  p.rollen = lerp(a.rollen, b.rollen, f);
  return p;
}

float burnout_brake(float t) { return t < BURNOUT_START_SIGNAL ? 1.0f : 0.0f; }

WagenZustand burnout_car_motion(const BurnoutFahrt& fahrt, float t) {
  const float d = burnout_launch_distance(t);
  const BurnoutProbe p = burnout_sample_at(fahrt, t);
  // Model +z becomes world +x.
  const Mat4 stand = mat4_mul(translation({d - 14, 0, -2.6f}), rotation_y(1.5707964f));
  WagenZustand z;
  z.aufbau = mat4_mul(translation({d - 14, p.hub + fahrt.bodenfreiheit, -2.6f}), rotation_y(1.5707964f));
  z.aufbau = mat4_mul(z.aufbau, rotation_x(p.nicken));
  z.aufbau = mat4_mul(z.aufbau, rotation_z(p.rollen));
  const float rollen_vorn = d / fahrt.radien[0];
  // After the launch the rear angle starts at 58 × 4.6 = 266.8, continuing the pre-launch spin. It
  // then adds up to 58 more as the exponential dies away, plus the rolling distance over the
  // radius.
  const float schleudern = t < BURNOUT_START_SIGNAL
                               ? 58 * t
                               : 266.8f + 58 * (1 - std::exp(-(t - BURNOUT_START_SIGNAL))) + d / fahrt.radien[2];
  for (std::size_t i = 0; i < RAEDER; ++i) {
    RadZustand& rad = z.raeder[i];
    const Vec3 h = fahrt.drehpunkte[i];
    rad.mitte = transform_point(stand, {h.x, p.radhoehe[i], h.z});
    rad.richtung = {1, 0, 0};
    rad.drehung = i < 2 ? rollen_vorn : schleudern;
    rad.einfederung = p.einfederung[i];
  }
  z.lichter = {1, 1, 1, burnout_brake(t), 0};
  return z;
}

}  // namespace quorvalen
