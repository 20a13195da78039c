/*
 * Plays back the recorded suspension drive for the chicane. Each record's five Vec4 groups are
 * unpacked into body matrix, wheel travel, steering, lights and slide, which feed the car state. A
 * fixed eye beside the track narrows and opens its field angle over scene time. Smoke clouds are
 * generated once from consecutive records, and the clouds' birth times use the drive's simulated
 * clock.
 */
#include "szenen/schikane/schikane_ablauf.h"

#include <algorithm>
#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {
namespace {

constexpr float PROBE_ABSTAND = 0.001f;  // simulated seconds between the table's records
// clang-format off
constexpr Wetter MITTAG{27, 205, 3.3f, {1.0f, 0.9f, 0.76f}, {0.18f, 0.34f, 0.74f}, {0.66f, 0.70f, 0.78f},
                        {0.16f, 0.17f, 0.12f}, {0.60f, 0.64f, 0.72f}, 0.0005f, 0.40f, 0, 0.66f};
// clang-format on

// The groups of a record (see the suspension table): travel, deflection, path and yaw, body,
// driver.
Vec3 path_position(const SuspensionSample& s) { return xyz(s.groups[2]); }
float yaw(const SuspensionSample& s) { return s.groups[2].w; }
// Wheel index 0 to 3 picks x, y, z or w.
float wheel_value(const Vec4& v, std::size_t rad) {
  const float werte[] = {v.x, v.y, v.z, v.w};
  return werte[rad];
}
float travel(const SuspensionSample& s, std::size_t rad) { return wheel_value(s.groups[0], rad); }
float deflection(const SuspensionSample& s, std::size_t rad) { return wheel_value(s.groups[1], rad); }
float steering(const SuspensionSample& s) { return s.groups[4].x; }
float brake_light(const SuspensionSample& s) { return s.groups[4].y; }
float drift_angle(const SuspensionSample& s) { return s.groups[4].z; }
float rear_slide(const SuspensionSample& s) { return s.groups[4].w; }

// Moves to the path point raised by groups[3].x, then turns by yaw about y, by groups[3].y about x
// and by groups[3].z about z, in that order.
Mat4 body_matrix(const SuspensionSample& s) {
  const Vec3 p = path_position(s);
  Mat4 m = translation({p.x, p.y + s.groups[3].x, p.z});
  m = mat4_mul(m, rotation_y(yaw(s)));
  m = mat4_mul(m, rotation_x(s.groups[3].y));
  return mat4_mul(m, rotation_z(s.groups[3].z));
}

float smoothstep(float e0, float e1, float x) { return smoothstep01((x - e0) / (e1 - e0)); }
float mix(float a, float b, float f) { return a + (b - a) * f; }

// One 32-bit xorshift stream for the whole build.
class Zufall {
 public:
  // The same 13/17/5 xorshift as XorShift32, with a fixed seed. The cloud list is therefore
  // identical on every build. Returns the top 24 bits scaled into [0, 1).
  float operator()() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_ >> 8) * (1.0f / 16777216.0f);
  }

 private:
  std::uint32_t x_ = 0x5C417A3Eu;
};

}  // namespace

// Walks each pair of consecutive records and uses the later one's pose; a table with fewer than
// two records gives no clouds.
std::vector<Woelkchen> chicane_smoke_clouds(const SuspensionTable& fahrt, const std::array<Vec3, RAEDER>& drehpunkte,
                                            std::size_t hoechstens) {
  std::vector<Woelkchen> wolken;
  const std::vector<SuspensionSample>& r = fahrt.samples;
  if (r.size() < 2) return wolken;
  Zufall zufall;
  std::array<float, RAEDER> rutschen{}, in_der_luft{};
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const SuspensionSample& a = r[i];
    const SuspensionSample& b = r[i + 1];
    const float geburt = static_cast<float>(i + 1) * PROBE_ABSTAND;
    const Mat4 aufbau = body_matrix(b);
    const float vx = (path_position(b).x - path_position(a).x) / PROBE_ABSTAND;
    const float vz = (path_position(b).z - path_position(a).z) / PROBE_ABSTAND;
    // Thrown to the side opposite the drift.
    const float seite = std::signbit(drift_angle(b)) ? 1.0f : -1.0f;
    const float gier = yaw(b);
    for (std::size_t j = 0; j < RAEDER; ++j) {
      const Vec3 rad = transform_point(aufbau, drehpunkte[j] + Vec3{0, travel(b, j), 0});
      const bool am_boden = deflection(b, j) > 0;
      int neue = 0;
      // 110 clouds per simulated second of full slide, from the rear wheels.
      if (j >= 2 && rear_slide(b) > 0.15f && am_boden) {
        // Slide accumulates fractional clouds per wheel. At rear_slide 0.5 each record adds 0.055,
        // so one cloud about every 18 or 19 records.
        rutschen[j] += rear_slide(b) * 110 * PROBE_ABSTAND;
        while (rutschen[j] >= 1) {
          rutschen[j] -= 1;
          ++neue;
        }
      }
      // A wheel that lands again after more than 30 ms in the air.
      if (in_der_luft[j] > 0.03f && am_boden) neue += 5;
      // Time in the air counts up while a wheel has no deflection and resets on the ground, after
      // the landing burst above has read it.
      in_der_luft[j] = am_boden ? 0 : in_der_luft[j] + PROBE_ABSTAND;
      for (int k = 0; k < neue; ++k) {
        float d[10];
        // Each cloud consumes exactly ten draws, so every later cloud depends on how many came
        // before.
        for (float& z : d) z = zufall();
        const float quer = seite * (0.6f + 1.2f * d[0]);
        const float laengs = -0.4f + 0.8f * d[1];
        Woelkchen w;
        w.geburt = {rad.x - 0.12f + 0.24f * d[2], 0.06f + 0.06f * d[3], rad.z - 0.12f + 0.24f * d[4], geburt};
        // A quarter of the car's ground velocity, plus the sideways and lengthwise throw turned by
        // the yaw.
        w.v0 = {0.25f * vx + quer * std::cos(gier) + laengs * std::sin(gier), 0.3f + 0.5f * d[5],
                0.25f * vz + laengs * std::cos(gier) - quer * std::sin(gier), 1.0f + 0.6f * d[6]};
        w.art = {0.32f + 0.16f * d[7], 0.6f + 0.3f * d[8], 0.075f, d[9]};
        wolken.push_back(w);
        // The cap is checked after each push, so the list stops exactly at hoechstens.
        if (wolken.size() == hoechstens) return wolken;
      }
    }
  }
  return wolken;
}

// The eye stands 11.8 against the track's side vector and 0.55 up, at the track point found for
// the first chicane mark plus 7.
SchikaneAblauf::SchikaneAblauf(std::shared_ptr<const SuspensionTable> fahrt, const WagenModell& wagen,
                               const TrackLayout& strecke)
    : fahrt_(std::move(fahrt)), drehpunkte_(quorvalen::wheel_pivots(wagen)) {
  const TrackSample s = interpolate_track_point(strecke, strecke.chicane_marks[0] + 7);
  kamera_ = s.pos - 11.8f * s.side + Vec3{0, 0.55f, 0};
}

WagenZustand SchikaneAblauf::car_of(const SuspensionSample& s) const {
  std::array<float, RAEDER> wege{}, einfederung{};
  for (std::size_t j = 0; j < RAEDER; ++j) {
    wege[j] = travel(s, j);
    // Deflection is clamped into [0.004, 0.05], so a wheel in the air still shows some
    // compression.
    einfederung[j] = clamp_f(deflection(s, j), 0.004f, 0.05f);
  }
  const float rollen = s.groups[3].w;
  // The single roll value from groups[3].w is given to all four wheels.
  return car_state_from_body(drehpunkte_, body_matrix(s), wege, steering(s), {rollen, rollen, rollen, rollen},
                             einfederung, {1, 1, 1, brake_light(s), 0});
}

Kamera SchikaneAblauf::camera_of(const SuspensionSample& s, float u) const {
  const Vec3 ziel = path_position(s) + Vec3{0, 0.5f, 0};
  // The shot narrows during the approach, most around the kerb hit, and opens again.
  const float halbe_hoehe =
      mix(mix(mix(6, 3, smoothstep(0, 1.8f, u)), 2.6f, smoothstep(2.0f, 2.6f, u)), 5.5f, smoothstep(3.9f, 5.2f, u));
  // The full vertical field angle in degrees for the chosen half height at the target's distance,
  // with the distance held at 1 or more. A half height of 3 at 12 gives 2 * atan(0.25) = 28.1
  // degrees, and the result is clamped to [5, 40].
  const float winkel = 2 * std::atan(halbe_hoehe / std::max(distance(ziel, kamera_), 1.0f)) * 57.29578f;
  return {kamera_, ziel, std::clamp(winkel, 5.0f, 40.0f)};
}

WagenZustand SchikaneAblauf::car(float t) const { return car_of(suspension_pose_at(*fahrt_, t)); }

Kamera SchikaneAblauf::camera(float u) const { return camera_of(suspension_pose_at(*fahrt_, u), u); }

SchikaneBild SchikaneAblauf::frame(float t) const {
  const SuspensionSample jetzt = suspension_pose_at(*fahrt_, t);
  const SuspensionSample vorher = suspension_pose_at(*fahrt_, t - VORIGES_BILD);
  SchikaneBild bild;
  bild.wagen = car_of(jetzt);
  bild.wagen_vorher = car_of(vorher);
  // camera_frame asks for the camera at t and at the frame before.
  bild.aufnahme = camera_frame(MITTAG, t, [&](float u) { return camera_of(u == t ? jetzt : vorher, u); });
  const Vec3 wagen = path_position(jetzt);
  bild.aufnahme.schatten_mitte = {wagen.x, 0, wagen.z};
  bild.aufnahme.schatten_halbe_groesse = 10;
  // The chain focuses on where the car was a frame ago, seen across the ground.
  const Vec3 zuvor = path_position(vorher);
  // The height difference is dropped, so only the ground distance counts.
  bild.fokus_abstand = length(Vec3{zuvor.x - kamera_.x, 0, zuvor.z - kamera_.z});
  bild.rauch_zeit = suspension_time_at(*fahrt_, t);
  return bild;
}

}  // namespace quorvalen
