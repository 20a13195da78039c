/*
 * Samples the chicane drive and the suspension table for the scenes. The drive is interpolated
 * along s in steps of 0.05. The suspension is interpolated along a simulated clock in 1 ms steps,
 * where simulated time integrates a slow-motion speed script over scene time.
 */
#include "szenen/physik/fahrwerk.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;

float lerp(float a, float b, float f) { return a + (b - a) * f; }

// The scene's speed script: full speed, slowed to 30 % from 1.0 s to 1.6 s, faster again from
// 3.6 s and from 4.6 s.
float slow_motion(float u) {
  return 1.0f - 0.7f * smoothstep01((u - 1.0f) / 0.6f) + 0.3f * smoothstep01((u - 3.6f) / 0.6f) +
         0.4f * smoothstep01((u - 4.6f) / 0.8f);
}

// Simulated time since scene time 0: the script integrated by the midpoint rule in 2 ms slices.
float simulated_time(float t) {
  // Zero or negative time passes through unscaled.
  if (t <= 0.0f) return t;
  // At least one slice is used. For example, t = 0.005 gives 3 slices of about 1.67 ms, each
  // weighted by the script at its midpoint.
  const uint32_t slices = std::max<uint32_t>(saturating_u32(std::ceil(t / 0.002f)), 1);
  const float slice = t / static_cast<float>(slices);
  float sum = 0.0f;
  for (uint32_t k = 0; k < slices; ++k) sum += slice * slow_motion((static_cast<float>(k) + 0.5f) * slice);
  return sum;
}

}  // namespace

DriveSample drive_profile_at(const ChicaneDrive& drive, float s) {
  // The drive needs at least two samples: last is the first index of the final segment, so i + 1
  // stays in range.
  const uint32_t last = static_cast<uint32_t>(drive.positions.size() - 2);
  // For example, s = 0.12 gives x = 2.4, so samples 2 and 3 are blended at 0.4.
  const float x = clamp_f(s / 0.05f, 0.0f, static_cast<float>(last));
  const uint32_t i = std::min(saturating_u32(std::floor(x)), last);
  const float f = x - static_cast<float>(i);
  const Vec4 p0 = drive.positions[i], p1 = drive.positions[i + 1];
  const Vec3 d0 = drive.directions[i], d1 = drive.directions[i + 1];
  const Vec3 d{lerp(d0.x, d1.x, f), lerp(d0.y, d1.y, f), lerp(d0.z, d1.z, f)};
  const float len = length(d);
  DriveSample out;
  out.position = {lerp(p0.x, p1.x, f), lerp(p0.y, p1.y, f), lerp(p0.z, p1.z, f)};
  // A direction that blends to nearly zero length falls back to the x axis.
  out.direction = len > 1e-12f ? d / len : Vec3{1.0f, 0.0f, 0.0f};
  out.curvature = lerp(drive.curvatures[i], drive.curvatures[i + 1], f);
  out.speed = lerp(drive.speeds[i], drive.speeds[i + 1], f);
  // From v1² = v0² + 2·a·Δs over one 0.05 step: the segment's constant acceleration, which is not
  // blended.
  out.acceleration = (drive.speeds[i + 1] * drive.speeds[i + 1] - drive.speeds[i] * drive.speeds[i]) / 0.1f;
  return out;
}

float suspension_time_at(const SuspensionTable& table, float t) { return table.time_offset + simulated_time(t); }

SuspensionSample suspension_pose_at(const SuspensionTable& table, float t) {
  const float a = std::max(suspension_time_at(table, t) / 0.001f, 0.0f);
  const uint32_t i = std::min(saturating_u32(std::floor(a)), static_cast<uint32_t>(table.samples.size() - 2));
  // Clamping holds the last sample once the time runs past the table's end, and a negative time
  // maps to the first sample.
  const float f = clamp_f(a - static_cast<float>(i), 0.0f, 1.0f);
  const SuspensionSample& s0 = table.samples[i];
  const SuspensionSample& s1 = table.samples[i + 1];
  SuspensionSample out;
  for (size_t g = 0; g < 5; ++g) {
    const Vec4 x = s0.groups[g], y = s1.groups[g];
    out.groups[g] = {lerp(x.x, y.x, f), lerp(x.y, y.y, f), lerp(x.z, y.z, f), lerp(x.w, y.w, f)};
  }
  // This angle is blended the short way round. With 3.0 and -3.0 the wrapped delta is about 0.283,
  // so the angle passes through π instead of swinging back by 6.0.
  float delta = std::fmod(s1.groups[2].w - s0.groups[2].w + PI, TWO_PI);
  if (delta < 0.0f) delta += TWO_PI;
  delta -= PI;
  out.groups[2].w = s0.groups[2].w + f * delta;
  return out;
}

}  // namespace quorvalen
