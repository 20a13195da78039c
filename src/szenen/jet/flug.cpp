/*
 * Defines the jet's flight path in three pieces: level flight, a circular pull-up and a straight
 * climb. From the path it derives an orientation with a slight roll, a model matrix, the nozzle
 * point and the afterburner ramp. All of these are pure functions of time.
 */
#include "szenen/jet/flug.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

constexpr float HOEHE = 76.0f;
constexpr float EBENE_Z = -42.0f;
constexpr float RADIUS = 141.17647f;  // 120 m/s at 0.85 rad/s
constexpr float WINKELGESCHWINDIGKEIT = 0.85f;
constexpr float STEIGWINKEL = 1.15f;  // rad, reached at the end of the pull-up

struct Bahnpunkt {
  Vec3 ort;
  Vec3 vor;
};

Bahnpunkt path_at(float t) {
  // A NaN time falls into the level piece, because the comparison is negated.
  if (!(t >= JET_STEIGEN_AB)) return {{120.0f * t - 390.0f, HOEHE, EBENE_Z}, {1, 0, 0}};
  if (t < JET_STEIGEN_AB + JET_BOGEN_DAUER) {
    const float phi = WINKELGESCHWINDIGKEIT * (t - JET_STEIGEN_AB);
    return {{78.0f + RADIUS * std::sin(phi), HOEHE + RADIUS * (1.0f - std::cos(phi)), EBENE_Z},
            {std::cos(phi), std::sin(phi), 0}};
  }
  const float u = t - JET_STEIGEN_AB - JET_BOGEN_DAUER;
  // The constants match the arc at phi = 1.15. 128.86 and 83.51 are RADIUS times sin and 1 - cos
  // of 1.15, and 49.02 and 109.53 split the 120 m/s speed by the cos and sin of 1.15.
  return {{78.0f + 128.8608f + 49.018497f * u, HOEHE + 83.50765f + 109.53168f * u, EBENE_Z},
          {std::cos(STEIGWINKEL), std::sin(STEIGWINKEL), 0}};
}

}  // namespace

JetLage jet_pose(float t) {
  const Bahnpunkt b = path_at(t);
  const Vec3 f = b.vor;
  // The fallback side vector applies only if the flight direction were vertical, where the cross
  // product is zero.
  const Vec3 s = normalize_or(cross({0, 1, 0}, f), {1, 0, 0});
  const Vec3 u = cross(f, s);
  // A roll of up to 0.05 rad rotates the side and up vectors around the flight direction.
  const float r = 0.05f * std::sin(1.3f * t);
  const Vec3 s2 = std::cos(r) * s + std::sin(r) * u;
  const Vec3 u2 = std::cos(r) * u - std::sin(r) * s;
  JetLage lage{b.ort, f, s2, u2, {}};
  lage.modell = {s2.x, s2.y, s2.z, 0, u2.x, u2.y, u2.z, 0, f.x, f.y, f.z, 0, b.ort.x, b.ort.y, b.ort.z, 1};
  return lage;
}

Vec3 nozzle_point(const JetLage& lage) { return lage.ort - JET_DUESE_HINTEN * lage.vor; }

float smoothstep01(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c * (3.0f - 2.0f * c);
}

float afterburner_strength(float t) { return 0.35f + 0.65f * smoothstep01((t - 3.5f) / 0.5999999f); }

}  // namespace quorvalen
