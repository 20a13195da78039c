/*
 * Computes the gravel scene's processor-side data from the track layout, the slide path and the
 * car model. resting_layers and resting_gravel lay a packed bed of stones round the trap, using a
 * seeded generator and a per-cell hash, so the bed is the same on every run for a given load.
 * gravel_scene_car poses the car from car_state_at. slide_clouds replays the whole slide at 120
 * steps per second with that pose, spawning smoke on asphalt and dust off it. gravel_scene_camera
 * and gravel_scene_frame derive each frame's view and world settings from the same path and time.
 */
#include "szenen/kiesbett/kiesbett_ablauf.h"

#include <algorithm>
#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/physik/zufall.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

constexpr float PI = 3.14159265f;
constexpr float SETZUNG = 0.023f;  // how far the upper layers are pressed together

// Maps an angle into [-π, π). fmod keeps the sign of its argument, so a negative result needs the
// added 2π. Example: 3π/2 becomes -π/2.
float wrap_pi(float a) {
  a = std::fmod(a + PI, 2 * PI);
  if (a < 0) a += 2 * PI;
  return a - PI;
}

// Mixes a 32-bit value with alternating xor-shifts and multiplies, so neighbouring cell indices
// give unrelated results.
std::uint32_t lowbias32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

std::int64_t floor_i(float x) { return static_cast<std::int64_t>(std::floor(x)); }
std::int64_t ceil_i(float x) { return static_cast<std::int64_t>(std::ceil(x)); }

// Distance of (x, z) from the rectangle [x0, x1] x [z0, z1]; 0 inside it.
float rectangle_distance(float x, float z, float x0, float x1, float z0, float z1) {
  // Example: the point (5, 0) against [0, 3] x [-1, 1] gives dx = 2 and dz = 0, so the distance is
  // 2.
  const float dx = std::max({x0 - x, 0.0f, x - x1});
  const float dz = std::max({z0 - z, 0.0f, z - z1});
  return std::sqrt(dx * dx + dz * dz);
}

// Whether a point lies on the run-off gravel: outside the bend's circle, within the band's
// width at its arc position.
bool on_runoff_gravel(const TrackLayout& t, Vec3 p) {
  // e is the distance from the bend's centre and s the arc length from runoff_angle. m is the
  // distance to the nearer end of [runoff_from, runoff_to], and it is negative outside that range.
  const float dx = p.x - t.runoff_centre.x, dz = p.z - t.runoff_centre.z;
  const float e = std::sqrt(dx * dx + dz * dz);
  if (e < t.runoff_radius) return false;
  const float s = t.runoff_radius * wrap_pi(std::atan2(dz, dx) - t.runoff_angle);
  const float m = std::min(t.runoff_to - s, s - t.runoff_from);
  float breite = 0;
  if (m > 0) {
    // Within runoff_taper of an end, the width follows a quarter ellipse. At m = taper/2, k = 0.5
    // and the width is about 0.87 of runoff_width; from m = taper on, the width is full.
    const float k = std::max(0.0f, 1 - m / t.runoff_taper);
    breite = t.runoff_width * std::sqrt(1 - k * k);
  }
  return e - t.runoff_radius <= breite;
}

// The horizontal perpendicular to the axis: axis (1, 0, 0) gives (0, 0, -1).
Vec3 across_axis(Vec3 achse) { return {achse.z, 0, -achse.x}; }

}  // namespace

// The stone radius shrinks with the cube root of last, floored at 0.05, so zero or negative load
// cannot divide by zero. Example: last 1 and depth 0.1 give r = 0.026 and a layer step of about
// 0.0488. A third layer would end about 0.0046 above the settled rim, past the 0.004 allowance, so
// the result is 2.
std::uint32_t resting_layers(float last, float bett_tiefe) {
  const float r = 0.026f / std::cbrt(std::max(last, 0.05f));
  const float gross = 1.15f * r, h = 0.8165f * 2 * gross;
  std::uint32_t n = 0;
  while (static_cast<float>(n) * h + gross - bett_tiefe - SETZUNG <= 0.004f) ++n;
  return n;
}

std::vector<Korn> resting_gravel(const TrackLayout& t, float last) {
  // Uses the same radius as resting_layers. Rows are reihe apart and layers H apart, and odd rows
  // shift by half a diameter.
  const float r = 0.026f / std::cbrt(std::max(last, 0.05f));
  const float R = 1.15f * r, D = 2 * R, reihe = 0.866f * D, H = 0.8165f * D;
  const float a = t.trap_half_length, b = t.trap_half_width, tiefe = t.trap_bed_depth;
  const std::uint32_t lagen = resting_layers(last, tiefe);
  std::vector<Korn> steine;
  // A bed too shallow for one layer yields no resting stones.
  if (lagen == 0) return steine;
  const std::uint32_t oben = lagen - 1;
  auto hoehe = [&](std::uint32_t k) {
    // Settling grows from 0 at the bottom layer to SETZUNG at the top with exponent 0.6. With
    // three layers, layer 1 sinks 0.023·0.5^0.6 ≈ 0.0152; a single layer takes the full amount.
    const float setzung = oben == 0 ? SETZUNG : SETZUNG * std::pow(static_cast<float>(k) / oben, 0.6f);
    return static_cast<float>(k) * H + R - tiefe - setzung;
  };
  const Vec3 achse = t.trap_axis, quer = across_axis(t.trap_axis);
  // With this fixed seed, the bed is identical on every run with the same track and load.
  XorShift32 zufall(1579075565u);
  for (std::uint32_t k = 0; k < lagen; ++k) {
    // Counting down from the top, every second layer is shifted, so the top layer never is.
    const bool versetzt = (oben - k) % 2 == 1;
    const float lx = versetzt ? 0.5f * D : 0, lz = versetzt ? 0.289f * D : 0;
    const float z0 = R - b + lz;
    // jc is the last row still inside the trap's width. The loops reach 3 and 8 units past the
    // trap across it and 6 and 11 along it, plus one row or column of margin.
    const std::int64_t jc = floor_i((b - R - z0) / reihe);
    for (std::int64_t j = floor_i((-b - 3 - z0) / reihe) - 1; j <= ceil_i((b + 8 - z0) / reihe) + 1; ++j) {
      const float z = z0 + reihe * static_cast<float>(j);
      const float x0 = R - a + lx + ((j & 1) != 0 ? 0.5f * D : 0);
      for (std::int64_t i = floor_i((-a - 6 - x0) / D) - 1; i <= ceil_i((a + 11 - x0) / D) + 1; ++i) {
        const float x = x0 + static_cast<float>(i) * D;
        float u[8];
        // The numbers are drawn before the trap test, so every cell consumes the same share of the
        // stream. Because of that, stones elsewhere keep their values if the skip rule changes.
        for (int n = 1; n <= 7; ++n) u[n] = zufall.unit();
        // Cells inside the trap are left to the physics stones.
        if (i >= 0 && j >= 0 && j <= jc && x <= a - R + 0.0001f) continue;  // inside the trap
        // p is 1 on the extended rectangle round the trap and falls smoothly to 0 at 3 units from
        // it.
        const float p = 1 - smoothstep01(std::min(rectangle_distance(x, z, -(a + 3), a + 8, -b, b + 5) / 3, 1.0f));
        // A hash per cell and layer gives h in [0, 1) from its top 24 bits. A scattered stone is
        // placed only where p > h, so the bed thins out with distance.
        const std::uint32_t hash = lowbias32((static_cast<std::uint32_t>(i) * 0xc2b2ae35u) ^
                                             (static_cast<std::uint32_t>(j) * 0x85ebca6bu) ^ (k * 0x9e3779b9u));
        const float h = static_cast<float>(hash >> 8) * 0x1p-24f;
        // ueber marks cells over the trap bed, with a margin of 0.08.
        const bool ueber = std::abs(x) < a + 0.08f && std::abs(z) < b + 0.08f;
        struct Lage {
          float y, boden_wackeln, hoehen_wackeln;
        };
        Lage lage[2];
        int n = 0;
        // Top layer: a lightly jittered stone over the bed, and elsewhere a loosely scattered one
        // where p > h.
        if (k == oben) {
          if (ueber) lage[n++] = {hoehe(oben), 0.15f * D, 0.002f};
          else if (p > h) lage[n++] = {hoehe(oben), 0.3f * D, 0.004f};
        } else {
          // Lower layers are filled only under the bed. The layer just below the top also adds
          // scattered stones at top height less 0.008 where p exceeds both h and 0.5, so one cell
          // can yield two stones.
          if (ueber) lage[n++] = {hoehe(k), 0.002f, 0};
          if (k + 1 == oben && p > h && p > 0.5f) lage[n++] = {hoehe(oben) - 0.008f, 0.3f * D, 0.004f};
        }
        for (int m = 0; m < n; ++m) {
          const float sx = x + (2 * u[2] - 1) * lage[m].boden_wackeln;
          const float sz = z + (2 * u[3] - 1) * lage[m].boden_wackeln;
          const float sy = lage[m].y + (2 * u[4] - 1) * lage[m].hoehen_wackeln;
          // Cell coordinates run along and across the trap axis from trap_centre; stones off the
          // run-off gravel are dropped.
          const Vec3 ort = t.trap_centre + sx * achse + sz * quer + Vec3{0, sy, 0};
          if (!on_runoff_gravel(t, ort)) continue;
          const float w = 2 * PI;
          // The squares of the four orientation components sum to (1 - u5) + u5 = 1, so the
          // orientation has unit length.
          const float s5 = std::sqrt(1 - u[5]), q5 = std::sqrt(u[5]);
          // The radius varies between 0.85 and 1.15 times r.
          steine.push_back(
              {{ort.x, ort.y, ort.z, r * (0.85f + 0.3f * u[1])},
               {s5 * std::sin(w * u[6]), s5 * std::cos(w * u[6]), q5 * std::sin(w * u[7]), q5 * std::cos(w * u[7])}});
        }
      }
    }
  }
  return steine;
}

// The body matrix is a translation, then the heading about y, then pitch and roll. Wheel spin is
// rolling distance over radius, so 2 m on a 0.33 m wheel turns about 6.06 radians.
WagenZustand gravel_scene_car(const SlidePath& pfad, const WagenModell& wagen, float t) {
  const CarState s = car_state_at(pfad, t);
  const Mat4 aufbau = mat4_mul(mat4_mul(translation(s.position), rotation_y(s.heading)),
                               mat4_mul(rotation_x(s.pitch), rotation_z(s.roll)));
  const std::array<float, RAEDER> radien = wheel_radii(wagen);
  std::array<float, RAEDER> drehung{};
  for (std::size_t k = 0; k < RAEDER; ++k) drehung[k] = s.rolling_distance / radien[k];
  return car_state_from_body(wheel_pivots(wagen), aufbau, {}, s.front_wheel_angle, drehung,
                             {0.014f, 0.014f, 0.014f, 0.014f}, {1, 1, 1, s.wheel_factor, 0});
}

// Steps 0 to 779 cover 0 up to 6.5 s. Puffs only start while the car is faster than 0.3 and slides
// more than 0.12, taking the larger of the yaw's sine and 0.6 of wheel_factor.
KiesWolken slide_clouds(const TrackLayout& t, const SlidePath& pfad, const WagenModell& wagen) {
  KiesWolken wolken;
  // With a fixed seed the clouds are identical on every run; they are built once at the build, not
  // per frame.
  XorShift32 zufall(1470148833u);
  const TrackPosition anker = locate_on_track(t, t.runoff_anchor);
  std::array<float, RAEDER> rauch{}, staub{};
  for (int schritt = 0;; ++schritt) {
    const float zeit = static_cast<float>(schritt) / 120.0f;
    if (!(zeit < KIESBETT_DAUER)) break;
    const CarState s = car_state_at(pfad, zeit);
    const float rutschen = std::max(std::abs(std::sin(slide_yaw(pfad, zeit))), 0.6f * s.wheel_factor);
    if (!(s.speed > 0.3f && rutschen > 0.12f)) continue;
    const WagenZustand z = gravel_scene_car(pfad, wagen, zeit);
    const Vec3 v = s.speed * s.travel;
    for (std::size_t rad = 0; rad < RAEDER; ++rad) {
      const Vec3 p = z.raeder[rad].mitte;
      const float dx = p.x - t.runoff_centre.x, dz = p.z - t.runoff_centre.z;
      // A wheel inside the bend's circle and within 6 of the track near the anchor counts as
      // asphalt and makes smoke. Everywhere else it makes dust, at a lower rate inside the circle.
      const bool im_kreis = std::sqrt(dx * dx + dz * dz) < t.runoff_radius;
      // Wheels at even indices emit at full rate and odd ones at 0.55 of it.
      const float seite = rad % 2 == 0 ? 1.0f : 0.55f;
      const bool asphalt = im_kreis && std::abs(locate_on_track(t, p, TrackSearch::window, anker.laengs).quer) < 6.0f;
      float& speicher = asphalt ? rauch[rad] : staub[rad];
      const float rate = asphalt    ? 110 * rutschen * std::min(s.speed / 15, 2.6f)
                         : im_kreis ? 25 * seite * std::min(s.speed / 12, 1.0f)
                                    : 130 * seite * std::min(s.speed / 8, 1.0f);
      // Each wheel keeps a fractional count per kind and emits whole puffs: a rate of 60 adds 0.5
      // per step, which gives one puff every second step.
      speicher += rate / 120;
      while (speicher >= 1) {
        speicher -= 1;
        float u[11];
        for (int n = 1; n <= 10; ++n) u[n] = zufall.unit();
        if (asphalt) {
          // The first vector holds the spawn position and the birth time zeit; the second starts
          // from a fraction of the car's velocity plus a random spread.
          wolken.qualm.push_back(
              {{p.x + 0.3f * u[3] - 0.15f, 0.06f + 0.06f * u[4], p.z + 0.3f * u[5] - 0.15f, zeit},
               {0.18f * v.x + 2 * u[1] - 1, 0.5f + 0.7f * u[6], 0.18f * v.z + 2 * u[2] - 1, 1.8f + 1.2f * u[7]},
               {0.42f + 0.2f * u[8], 1.0f + 0.4f * u[9], 0.32f, u[10]}});
        } else {
          const float f = im_kreis ? 0.6f : 1.0f;
          wolken.staub.push_back({{p.x + 0.5f * u[3] - 0.25f, 0.1f + 0.15f * u[4], p.z + 0.5f * u[5] - 0.25f, zeit},
                                  {0.55f * v.x + 1.2f * (2 * u[1] - 1), f * (0.6f + 1.1f * u[6]),
                                   0.55f * v.z + 1.2f * (2 * u[2] - 1), 2.0f + 1.6f * u[7]},
                                  {0.45f + 0.3f * u[8], 1.0f + 0.6f * u[9], 0.13f * f, u[10]}});
        }
      }
    }
  }
  // When more than KIESBETT_WOELKCHEN puffs were spawned, truncation keeps the earliest.
  if (wolken.qualm.size() > KIESBETT_WOELKCHEN) wolken.qualm.resize(KIESBETT_WOELKCHEN);
  if (wolken.staub.size() > KIESBETT_WOELKCHEN) wolken.staub.resize(KIESBETT_WOELKCHEN);
  return wolken;
}

Kamera gravel_scene_camera(const TrackLayout& t, const SlidePath& pfad, float zeit) {
  // s1 eases in from 4 s to 6.5 s, and s2 over 1.8 s starting 1.2 s before trap_time. s3 runs from
  // 0.4 s after rest_time to the scene's end, and stays 0 when that start lies past the end.
  const float s1 = smoothstep01((zeit - 4) / 2.5f);
  const float T = pfad.trap_time, T2 = pfad.rest_time;
  const float s2 = smoothstep01((zeit - (T - 1.2f)) / 1.8f);
  const float s3_anfang = T2 + 0.4f;
  const float s3 = s3_anfang < KIESBETT_DAUER ? smoothstep01((zeit - s3_anfang) / (KIESBETT_DAUER - s3_anfang)) : 0.0f;
  const Vec3 achse = t.trap_axis, quer = across_axis(t.trap_axis);
  float d0 = 5.5f;
  // The eye's place along the trap axis is 5.5 beyond the last path sample; an empty path uses 5.5
  // alone.
  if (!pfad.samples.empty()) {
    const Vec3 zuletzt = pfad.start + pfad.samples.back().s * pfad.direction;
    d0 = dot(zuletzt - t.runoff_anchor, achse) + 5.5f;
  }
  const float d = d0 - 0.6f * s1, k = 8 - 2 * s1;
  const CarState s = car_state_at(pfad, zeit);
  Kamera kamera;
  // As s1 rises, the eye moves 0.6 back along the axis, from 8 to 6 across it, and from 2.3 to 1.1
  // in height.
  kamera.auge = t.runoff_anchor + d * achse - k * quer + Vec3{0, 2.3f - 1.2f * s1, 0};
  // Aims ahead of the car by 0.05 times its speed along travel, and 0.45 above it.
  kamera.blickpunkt = s.position + 0.05f * s.speed * s.travel + Vec3{0, 0.45f, 0};
  // w, the width of view at the target, goes from 12 to 15 with s2 and then towards 9.5 with s3.
  const float w = (12 + 3 * s2) + (9.5f - (12 + 3 * s2)) * s3;
  const float abstand = std::max(distance(kamera.auge, kamera.blickpunkt), 1.0f);
  // The vertical angle is for a 16:9 frame. Example: w = 12 at distance 20 gives 2·atan(3.375/20)
  // ≈ 19.2°, clamped to 5–55. The distance floor of 1 keeps the angle bounded.
  kamera.sichtwinkel = std::clamp(2 * std::atan(w * 9 / 16 * 0.5f / abstand) * 180 / PI, 5.0f, 55.0f);
  return kamera;
}

Aufnahme gravel_scene_frame(const TrackLayout& t, const SlidePath& pfad, float zeit, float u) {
  // clang-format off
  const Wetter licht{27, -35, 3.3f, {1.0f, 0.9f, 0.76f}, {0.18f, 0.34f, 0.74f}, {0.66f, 0.7f, 0.78f},
                     {0.16f, 0.17f, 0.12f}, {0.6f, 0.64f, 0.72f}, 0.0005f, 0.4f, 0, 0.66f};
  // clang-format on
  Aufnahme a = camera_frame(licht, zeit, [&](float s) { return gravel_scene_camera(t, pfad, s); });
  // u reaches the shader as the first component of the scene vector. The shadow map is centred on
  // the car with a half size of 11.
  a.szene = {u, 0, 0, 0};
  a.schatten_mitte = car_state_at(pfad, zeit).position;
  a.schatten_halbe_groesse = 11;
  return a;
}

}  // namespace quorvalen
