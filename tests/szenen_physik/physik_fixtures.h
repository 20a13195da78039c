// A world for the solvers until the real one is on main: a left-hand corner (driven along +x,
// turning towards +z) whose run-off circle of 85 m carries the gravel trap on its outside, the trap sized around the car's slide like the world builder
// sizes it, the car's wheel pivots and radius, a blocky car body, and winners whose hands
// hold the bottle in front of the chest. Shared by the tests and the physics benchmark.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "szenen/physik/flaschen.h"
#include "szenen/physik/fluessig.h"
#include "szenen/physik/kies.h"
#include "szenen/physik/kies_wagen.h"

namespace quorvalen::fixture {

inline constexpr Vec3 RUNOFF_CENTRE{0.0f, 0.0f, 85.0f};
inline constexpr float TRACK_RADIUS = 75.4f;  // the centre line, 9.6 m inside the run-off anchor
inline constexpr Vec3 PODIUM{68.0f, 5.0f, 22.0f};

// The corner's centre line is a circle about the run-off centre.
inline TrackLocator corner_track() {
  return [](Vec3 p, int, float) {
    const float dx = p.x - RUNOFF_CENTRE.x;
    const float dz = p.z - RUNOFF_CENTRE.z;
    return TrackPosition{TRACK_RADIUS * std::atan2(dx, dz), std::sqrt(dx * dx + dz * dz) - TRACK_RADIUS};
  };
}

// The trap fields with the rectangle still empty: anchor (0, 0, 0) on the run-off circle.
inline TrapRecord unsized_trap() {
  TrapRecord t;
  t.axis_x = 0.8571673f;
  t.axis_y = 0.0f;
  t.axis_z = -0.51503813f;
  t.depth = 0.057f;
  t.bend_centre_x = RUNOFF_CENTRE.x;
  t.bend_centre_z = RUNOFF_CENTRE.z;
  t.bend_radius = 85.0f;
  t.edge_angle = std::atan2(-85.0f, 0.0f);
  t.edge_start = -36.0f;
  t.edge_end = 28.0f;
  t.edge_height = 14.0f;
  t.edge_width = 9.0f;
  return t;
}

// The rectangle covers every footprint corner of the slide on the gravel side, widened, in
// whole stone steps.
inline TrapRecord corner_trap() {
  TrapRecord t = unsized_trap();
  const SlidePath path = build_slide_path(t, corner_track());
  const Vec3 axis{t.axis_x, 0.0f, t.axis_z};
  const Vec3 across{t.axis_z, 0.0f, -t.axis_x};
  float lo_a = 1e9f, hi_a = -1e9f, lo_c = 1e9f, hi_c = -1e9f;
  for (int k = 0; k <= 650; ++k) {
    const float time = 0.01f * static_cast<float>(k);
    const PathPose pose = car_path_pose(path, time);
    const float yaw = slide_yaw(path, time);
    const Vec3 f{pose.heading.x * std::cos(yaw) - pose.heading.z * std::sin(yaw), 0.0f,
                 pose.heading.x * std::sin(yaw) + pose.heading.z * std::cos(yaw)};
    const Vec3 q{f.z, 0.0f, -f.x};
    const Vec3 front = pose.position + 2.35f * f;
    const Vec3 back = pose.position - 2.3f * f;
    const Vec3 corners[4] = {front + q, front - q, back - q, back + q};
    for (int e = 0; e < 4; ++e) {
      for (int i = 0; i <= 12; ++i) {
        const Vec3 p = corners[e] + (corners[(e + 1) % 4] - corners[e]) * (static_cast<float>(i) / 12.0f);
        const float dx = p.x - RUNOFF_CENTRE.x, dz = p.z - RUNOFF_CENTRE.z;
        if (!(std::sqrt(dx * dx + dz * dz) - 85.0f > -0.05f)) continue;
        lo_a = std::min(lo_a, dot(p, axis));
        hi_a = std::max(hi_a, dot(p, axis));
        lo_c = std::min(lo_c, dot(p, across));
        hi_c = std::max(hi_c, dot(p, across));
      }
    }
  }
  lo_a -= 0.6f, hi_a += 1.4f, lo_c -= 0.5f, hi_c += 0.5f;
  const float n_along = std::round((hi_a - lo_a - 0.0598f) / 0.0598f);
  const float n_across = std::round((hi_c - lo_c - 0.0598f) / 0.0517868f);
  t.half_length = n_along * 0.0598f / 2.0f + 0.0299f;
  t.half_width = n_across * 0.0517868f / 2.0f + 0.0299f;
  const Vec3 centre = axis * ((lo_a + hi_a) * 0.5f) + across * ((lo_c + hi_c) * 0.5f);
  t.centre_x = centre.x;
  t.centre_z = centre.z;
  return t;
}

// The pivots of the car's four wheels and their rolling radius.
inline constexpr std::array<Vec3, 4> WHEEL_ANCHORS{
    {{0.798f, 0.325f, 1.2295f}, {-0.798f, 0.325f, 1.2295f}, {0.788f, 0.355f, -1.2295f}, {-0.788f, 0.355f, -1.2295f}}};
inline constexpr float WHEEL_RADIUS = 0.3253f;

inline Kies gravel_bed(float share) { return create_gravel_state(corner_trap(), corner_track(), share, WHEEL_ANCHORS, WHEEL_RADIUS); }

// Two stacked boxes: the tub and the cockpit.
inline CarBodyMesh car_body() {
  CarBodyMesh body{{-1.017f, 0.0148f, -2.3975f}, {1.017f, 1.3792f, 2.31f}, {}, {}};
  auto add_box = [&](Vec3 lo, Vec3 hi) {
    const uint32_t base = static_cast<uint32_t>(body.vertices.size());
    for (int i = 0; i < 8; ++i) {
      body.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
      for (uint32_t k : {f[0], f[1], f[2], f[0], f[2], f[3]}) body.indices.push_back(base + k);
    }
  };
  add_box({-1.017f, 0.0148f, -2.3975f}, {1.017f, 0.6f, 2.31f});
  add_box({-0.6f, 0.6f, -1.0f}, {0.6f, 1.1f, 0.8f});
  return body;
}

// Hands 0.3 m in front of the chest, the first a little higher.
inline WinnerHands chest_hands() {
  return [](const WinnerFigure& f) {
    const Vec3 forward{std::sin(f.heading), 0.0f, std::cos(f.heading)};
    const Vec3 side{std::cos(f.heading), 0.0f, -std::sin(f.heading)};
    const Vec3 chest = f.position + Vec3{0.0f, 1.2f + 0.5f * f.lift, 0.0f} + 0.3f * forward;
    return std::array<Vec3, 2>{chest + 0.1f * side + Vec3{0.0f, 0.05f, 0.0f}, chest - 0.1f * side};
  };
}

inline Fluessigkeit fluid(float share) {
  return create_fluid_state(PODIUM, share, car_body(), podium_bottle_source(PODIUM, chest_hands()));
}

}  // namespace quorvalen::fixture
