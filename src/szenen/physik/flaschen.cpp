/*
 * Computes, for each of the three winners in turn, the figure pose and bottle at scene time u. The
 * pose sways, the hands callback places the bottle, and a spray axis is built from heading and
 * elevation. From u = 2.8 to 3.5 the blend s3 moves the bottle to hand H1 and tips the axis toward
 * vertical. podium_bottle_source wraps this in a closure that turns a tick into u = tick ÷ 60 and
 * keeps only axis, nozzle and speed.
 */
#include "szenen/physik/flaschen.h"

#include <cmath>

namespace quorvalen {
namespace {

struct Winner {
  Vec3 offset;
  float heading;
  float elevation;
  float speed;
  float phase;
};

constexpr Winner WINNERS[3] = {
    {{0.0f, 1.2f, 0.0f}, 3.1415927f, 0.92f, 9.5f, 0.0f},
    {{-2.5f, 0.8f, 0.0f}, 2.489f, 0.84f, 8.5f, 1.0f},
    {{2.5f, 0.55f, 0.0f}, -2.489f, 0.84f, 8.5f, 2.0f},
};

Vec3 unit_or_up(Vec3 v) {
  const float len = length(v);
  return len > 1e-12f ? v / len : Vec3{0.0f, 1.0f, 0.0f};
}

}  // namespace

std::array<WinnerBottle, 3> podium_bottles(Vec3 podium, float u, const WinnerHands& hands) {
  // p1 runs linearly from 0 at u = 0.35 to 1 at u = 3.0 and scales the spray speed from 1.12 down
  // to 0.82 of the base, e.g. 9.5 m/s falls from 10.64 to 7.79.
  const float p1 = clamp_f((u - 0.35f) / 2.65f, 0.0f, 1.0f);
  const float s2 = smoothstep01((u - 0.35f) / 0.4f);
  const float s3 = smoothstep01((u - 2.8f) / 0.7f);
  std::array<WinnerBottle, 3> out;
  for (int i = 0; i < 3; ++i) {
    const Winner& w = WINNERS[i];
    WinnerBottle& b = out[i];
    b.figure.position = podium + w.offset;
    b.figure.heading = w.heading + 0.16f * std::sin(2.1f * w.phase + (0.2f * w.phase + 1.7f) * u) * s2;
    b.figure.lift = s3;
    b.figure.sway = 1.6f * u + 0.3f * w.phase;
    const std::array<Vec3, 2> h = hands(b.figure);
    const Vec3 middle = (h[0] + h[1]) * 0.5f;
    // With s3 = 0 the bottle sits midway between the hands, with s3 = 1 exactly at H1.
    b.point = middle + (h[0] - middle) * s3;
    float a = w.elevation + 0.05f * std::sin(w.phase + 2.3f * u);
    if (u < 0.35f) a += 0.22f * std::sin(9.0f * 6.28318531f * u + w.phase);
    const Vec3 d =
        unit_or_up({std::sin(b.figure.heading) * std::cos(a), std::sin(a), std::cos(b.figure.heading) * std::cos(a)});
    // As s3 reaches 1 the axis becomes (0.08, 1, 0) before normalising, whatever the heading.
    b.axis = unit_or_up({d.x * (1.0f - s3) + 0.08f * s3, d.y * (1.0f - s3) + s3, d.z * (1.0f - s3)});
    b.nozzle = b.point + 0.19f * b.axis;
    b.speed = w.speed * (1.12f - 0.3f * p1);
  }
  return out;
}

BottleSource podium_bottle_source(Vec3 podium, WinnerHands hands) {
  return [podium, hands = std::move(hands)](uint64_t tick) {
    const std::array<WinnerBottle, 3> winners = podium_bottles(podium, static_cast<float>(tick) / 60.0f, hands);
    Bottles bottles;
    for (int i = 0; i < 3; ++i) bottles[i] = {winners[i].axis, winners[i].nozzle, winners[i].speed};
    return bottles;
  };
}

}  // namespace quorvalen
