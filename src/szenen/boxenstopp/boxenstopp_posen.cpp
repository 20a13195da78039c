#include "szenen/boxenstopp/boxenstopp_posen.h"

#include <algorithm>
#include <cmath>

#include "szenen/physik/vektor.h"

namespace quorvalen {
namespace {

constexpr float PI = 3.1415927f;
constexpr float ZWEI_PI = 6.2831853f;
constexpr float VIERTELDREHUNG = 1.5707964f;  // car frame +z to world +x

// The car's placement in its box without lift or tilt.
Mat4 parked() { return mat4_mul(translation({BOX_WEG, 0, BOX_Z}), rotation_y(VIERTELDREHUNG)); }

// A wheel of the parked car's orientation turned about world x by psi; 0 stands on the hub,
// plus or minus a quarter turn lies flat on its inner face.
Mat4 wheel_placement(Vec3 mitte, float psi) {
  const float s = std::sin(psi), c = std::cos(psi);
  return {0, s, -c, 0, 0, c, s, 0, 1, 0, 0, 0, mitte.x, mitte.y, mitte.z, 1};
}

struct Seite {
  float achse;   // how far the wheel is pulled off along z
  float legen;   // angle at which it lies flat
  float aussen;  // z offset of the spots beside the car
  float theta;   // heading of the wheel man, facing the car
};
Seite side_of(std::size_t j) {
  return j % 2 == 0 ? Seite{-0.24f, VIERTELDREHUNG, -0.66f, 0} : Seite{0.24f, -VIERTELDREHUNG, 0.66f, PI};
}

// The thump of the flat spots while the wheels still turn: body shake p and wheel drop q.
struct Flachstoss {
  std::array<float, RAEDER> p{}, q{};
};
Flachstoss flat_spot_thump(const Fahrt& fahrt, const Fahrtzeile& k, float e) {
  Flachstoss f;
  if (!(e > 0)) return f;
  for (std::size_t i = 0; i < RAEDER; ++i) {
    const float d = fahrt.platten[i].tiefe, r = fahrt.radien[i];
    float w = std::fmod(fahrt.platten[i].winkel + k.raeder[i], ZWEI_PI);
    if (w < 0) w += ZWEI_PI;
    const float rel = w - PI;
    const float stoss = std::abs(rel) < 0.55f ? (std::cos(PI * rel / 0.55f) + 1) / 2 : 0.0f;
    f.p[i] = 0.85f * d * stoss * e;
    const float breite = std::max(std::acos(std::clamp(1 - d / r, -1.0f, 1.0f)), 0.001f);
    f.q[i] = d * std::max(0.0f, 1 - (rel / breite) * (rel / breite)) * e;
  }
  return f;
}

struct Kameraschluessel {
  float t;
  Vec3 auge, ziel;
  float sichtwinkel;
};
constexpr std::array<Kameraschluessel, 9> KAMERA{{
    {0.0f, {14.0f, 1.4f, 11.3f}, {24.6f, 0.7f, 16.8f}, 40},
    {T_HALT + 1.8f, {15.4f, 1.6f, 11.6f}, {24.6f, 0.7f, 16.8f}, 40},
    {6.8f, {19.0f, 3.3f, 11.8f}, {23.7f, 0.9f, 17.7f}, 44},
    {8.0f, {21.6f, 2.5f, 10.6f}, {24.2f, 1.0f, 17.8f}, 44},
    {8.9f, {29.0f, 2.9f, 11.2f}, {23.9f, 0.4f, 16.6f}, 46},
    {9.7f, {28.4f, 3.0f, 11.6f}, {23.9f, 0.4f, 16.6f}, 46},
    {10.65f, {15.0f, 2.1f, 15.0f}, {29.0f, 0.6f, 16.6f}, 44},
    {12.7f, {14.6f, 2.3f, 14.8f}, {33.0f, 0.6f, 16.6f}, 44},
    {15.0f, {14.0f, 2.6f, 14.6f}, {36.0f, 0.5f, 16.6f}, 44},
}};
constexpr std::size_t BOGEN_SCHLUESSEL = 6;  // the eye swings out to this key
constexpr Vec3 BOGEN_PUNKT{20.0f, 4.0f, 7.1f};

Vec3 mix(Vec3 a, Vec3 b, float s) { return a + s * (b - a); }

}  // namespace

float ramp(float t, float anfang, float dauer) { return smoothstep01((t - anfang) / dauer); }

Vec3 pit_stop_part_transform(const Fahrt& fahrt, std::size_t j) {
  return transform_point(parked(), fahrt.radmitten[j]);
}

WagenZustand pit_car_state(const Fahrt& fahrt, float t) {
  const Fahrtzeile k = sample_keyframes(fahrt.zeilen, t);
  const Flachstoss f = flat_spot_thump(fahrt, k, 1 - ramp(t, 4.4f, 0.4f));
  const auto& n = fahrt.radmitten;
  const float senken = (f.p[0] + f.p[1] + f.p[2] + f.p[3]) / 4;
  const float rollen = -0.5f * (f.p[0] + f.p[2] - f.p[1] - f.p[3]) / std::max(std::abs(n[0].x - n[1].x), 1.0f);
  const float nicken =
      0.5f * (f.p[0] + f.p[1] - f.p[2] - f.p[3]) / std::max(std::abs(n[0].z - n[2].z), 1.0f) + k.nicken;
  const float hub = ramp(t, 4.5f, 0.35f) - ramp(t, 9.9f, 0.3f);  // the jacks
  const float h = 0.075f * hub - senken;
  Mat4 aufbau = mat4_mul(translation({k.weg, h, BOX_Z}), rotation_y(VIERTELDREHUNG));
  aufbau = mat4_mul(aufbau, rotation_x(nicken));
  aufbau = mat4_mul(aufbau, rotation_z(rollen));

  // Each wheel keeps its centre on the ground whatever the body does, but hangs at most
  // 4.5 cm below its pivot: lifted, the wheels leave the ground.
  std::array<float, RAEDER> federweg{}, einfederung{};
  for (std::size_t i = 0; i < RAEDER; ++i) {
    const Vec3 p = n[i];
    const float y =
        ((p.y - f.q[i] - h + p.z * std::sin(nicken)) / std::cos(nicken) - p.x * std::sin(rollen)) / std::cos(rollen) -
        p.y;
    federweg[i] = std::max(-0.045f, y);
    einfederung[i] = 0.012f * (1 - hub);
  }
  const float bremse = t >= 1.7f && t < T_ABFAHRT ? 1.0f : 0.0f;
  WagenZustand z = car_state_from_body(n, aufbau, federweg, 0, k.raeder, einfederung, {1, 1, 1, bremse, 0});
  z.flachstellen = fahrt.platten;
  return z;
}

float wheel_change_start(std::size_t j) {
  constexpr std::array<float, RAEDER> REIHE{0, 2, 1, 3};
  return 5.0f + 0.25f * REIHE[j];
}

RadWechsel pit_wheel_change(const Fahrt& fahrt, std::size_t j, float t) {
  return pit_wheel_change(fahrt, pit_car_state(fahrt, t), j, t);
}

RadWechsel pit_wheel_change(const Fahrt& fahrt, const WagenZustand& zustand, std::size_t j, float t) {
  const float m = t - wheel_change_start(j);
  const Vec3 c = zustand.raeder[j].mitte;
  const Vec3 p = pit_stop_part_transform(fahrt, j);
  const Seite s = side_of(j);
  const float boden = fahrt.innen[j] + 0.003f;  // lying flat on its inner face
  const float ct = std::cos(s.theta), st = std::sin(s.theta);
  const Vec3 ablage_alt{p.x - 0.56f * ct, boden, p.z + s.aussen + 0.56f * st};
  const Vec3 ablage_neu{p.x + 0.62f * ct, boden, p.z + s.aussen - 0.62f * st};
  const Vec3 abgezogen{c.x, c.y, c.z + s.achse};

  RadWechsel w;
  if (m >= 0.5f && m < 0.85f) {
    w.alt = {true, wheel_placement({c.x, c.y, c.z + s.achse * ramp(m, 0.5f, 0.35f)}, 0)};
  } else if (m >= 0.85f && m < 1.55f) {
    const float u = ramp(m, 0.85f, 0.7f);
    w.alt = {true, wheel_placement(mix(abgezogen, ablage_alt, u) + Vec3{0, 0.12f * std::sin(PI * u), 0}, u * s.legen)};
  } else if (m >= 1.55f) {
    w.alt = {true, wheel_placement(ablage_alt, s.legen)};
  }

  if (m < 1.95f) {
    w.neu = {true, wheel_placement(ablage_neu, s.legen)};
  } else if (m < 2.75f) {
    const float u = ramp(m, 1.95f, 0.8f);
    w.neu = {true,
             wheel_placement(mix(ablage_neu, abgezogen, u) + Vec3{0, 0.15f * std::sin(PI * u), 0}, (1 - u) * s.legen)};
  } else if (m < 3.05f) {
    w.neu = {true, wheel_placement({c.x, c.y, c.z + s.achse * (1 - ramp(m, 2.75f, 0.3f))}, 0)};
  }
  return w;
}

Kamera pit_camera(const Fahrt& fahrt, float t) {
  std::size_t b = 1;
  if (t > KAMERA[1].t) {
    b = KAMERA.size() - 1;
    for (std::size_t i = 2; i + 1 < KAMERA.size(); ++i)
      if (t <= KAMERA[i].t) {
        b = i;
        break;
      }
  }
  const Kameraschluessel& von = KAMERA[b - 1];
  const Kameraschluessel& nach = KAMERA[b];
  const float s = ramp(t, von.t, nach.t - von.t);
  Kamera k;
  k.auge = b == BOGEN_SCHLUESSEL ? (1 - s) * (1 - s) * von.auge + 2 * s * (1 - s) * BOGEN_PUNKT + s * s * nach.auge
                                 : mix(von.auge, nach.auge, s);
  k.blickpunkt = mix(von.ziel, nach.ziel, s);
  k.sichtwinkel = von.sichtwinkel + (nach.sichtwinkel - von.sichtwinkel) * s;

  // Arriving, the camera follows the car with a window of 4 m plus 3.5 % of its distance.
  if (t < T_HALT + 1.6f) {
    const Vec3 wagen{sample_keyframes(fahrt.zeilen, t).weg + 0.6f, 0.65f, BOX_Z};
    const float g = length(wagen - k.auge);
    const float folgend = std::clamp(2 * std::atan((0.035f * g + 4) * 0.5f / g) * 57.29578f, 6.0f, 50.0f);
    const float w = ramp(t, T_HALT + 0.2f, 1.4f);
    k.blickpunkt = mix(wagen, k.blickpunkt, w);
    k.sichtwinkel = folgend + (k.sichtwinkel - folgend) * w;
  }
  return k;
}

}  // namespace quorvalen
