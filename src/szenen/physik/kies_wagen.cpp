/*
 * Builds the car's scripted slide into the gravel trap and answers its pose at any scene time.
 * build_slide_path runs once: it finds where the path meets the trap and leaves the asphalt,
 * integrates the braking into a 1 ms table of distance, speed and rolling distance, and fits the
 * yaw curve to the trap and rest times it found. Before 0.9 s the car runs at constant speed on a
 * lead-in arc instead of the table. car_state_at blends the pose with yaw, pitch, roll and wheel
 * values, and car_collider_at turns that state into the world axes the stones collide with.
 */
#include "szenen/physik/kies_wagen.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

// Eight integration steps make one table sample, so the table stays on the 1 ms grid that
// interpolated_sample indexes.
constexpr float INTEGRATION_STEP = 0.000125f;   // eight steps per millisecond
constexpr uint32_t INTEGRATION_STEPS = 52'800;  // 0.9 s to 7.5 s
constexpr float LEAD_ARC_RADIUS = 73.0f;
constexpr float YAW_START = 0.0872665f;  // 5°
constexpr float YAW_LINEAR = 0.7702209f;
constexpr float YAW_AT_TRAP = 1.2217305f;  // 70°

// Rotates about the vertical axis in the x–z plane; y passes through unchanged.
Vec3 horizontal_turn(Vec3 v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

float horizontal_distance(float x, float z, float cx, float cz) {
  const float dx = x - cx;
  const float dz = z - cz;
  return std::sqrt(dx * dx + dz * dz);
}

// Braking deceleration at path distance s: hard on asphalt, less on the grass, rising in the gravel.
float deceleration(const SlidePath& path, float s) {
  if (s < path.asphalt_end) return 11.5f;
  if (s < path.trap_distance) return 6.5f;
  return 6.5f + 10.5f * smoothstep01((s - path.trap_distance) / 1.2f);
}

// The floor of 0.001 s keeps the yaw fit and the decay curve from dividing by zero when rest comes
// at or before trap entry.
float rest_span(const SlidePath& path) { return std::max(path.rest_time - path.trap_time, 0.001f); }

// The first distance along the path at which the car's footprint, turned 70° to the path,
// reaches beyond the bend circle.
float trap_entry_distance(const TrapRecord& trap, Vec3 start, Vec3 d) {
  // h is d turned 70° with horizontal_turn's formula (cos 70° = 0.342, sin 70° = 0.940); y is
  // dropped, so only the horizontal footprint is tested.
  const Vec3 h{d.x * 0.3420202f - d.z * 0.9396926f, 0.0f, d.x * 0.9396926f + d.z * 0.3420202f};
  const Vec3 side{h.z, 0.0f, -h.x};
  constexpr uint32_t SEARCH_STEPS = 43'000;  // up to 200 m; a sane trap is met within metres
  float s = -15.0f;
  // Scans from −15 m in 5 mm steps; if no corner ever leaves the circle, the last s, 200 m, is
  // returned.
  for (uint32_t k = 0; k <= SEARCH_STEPS; ++k) {
    s = -15.0f + static_cast<float>(k) * 0.005f;
    const float cx = start.x + s * d.x;
    const float cz = start.z + s * d.z;
    // The four footprint corners lie 2.35 m ahead or 2.3 m behind along h and 1 m to either side.
    for (float ahead : {2.35f, -2.3f}) {
      for (float across : {1.0f, -1.0f}) {
        const float x = cx + ahead * h.x + across * side.x;
        const float z = cz + ahead * h.z + across * side.z;
        if (horizontal_distance(x, z, trap.bend_centre_x, trap.bend_centre_z) - trap.bend_radius >= 0.0f) return s;
      }
    }
  }
  return s;
}

// The first distance (from 42 m before the trap) at which the path lies more than 6 m off the
// track's centre line.
float asphalt_end_distance(Vec3 start, Vec3 d, float trap_distance, const TrackLocator& locate) {
  const float from = trap_distance - 42.0f;
  // One full search gives the arc-length hint; each later query searches only the window around
  // it.
  const float hint = locate(start + from * d, 0, 0.0f).laengs;
  // The loop ends by trap_distance at the latest, after at most 4,200 steps of 1 cm.
  for (uint32_t k = 0;; ++k) {
    const float s = from + static_cast<float>(k) * 0.01f;
    if (s >= trap_distance) return s;
    if (std::fabs(locate(start + s * d, 1, hint).quer) > 6.0f) return s;
  }
}

void fit_yaw(SlidePath& path) {
  const float b = path.trap_time - SLIDE_PATH_START_TIME;
  // Chosen so the pre-trap quadratic reaches YAW_AT_TRAP at trap time: 1.134464 is YAW_AT_TRAP −
  // YAW_START.
  path.yaw_quadratic = (1.134464f - YAW_LINEAR * b) / (b * b);
  // w is the yaw rate at trap entry, the derivative of that quadratic at τ = b.
  const float w = 2.0f * path.yaw_quadratic * b + YAW_LINEAR;
  const float span = rest_span(path);
  float lo = 0.001f;
  float hi = 2.0f * w / 0.4537856f + 10.0f;
  // Bisects for the decay rate c whose starting slope 0.4537856·c / (1 − e^(−c·span)) equals w, so
  // the yaw rate has no jump at trap entry; 80 halvings shrink the bracket far below float
  // precision.
  for (int i = 0; i < 80; ++i) {
    const float x = (lo + hi) * 0.5f;
    if (0.4537856f * x < w * (1.0f - std::exp(-x * span))) {
      lo = x;
    } else {
      hi = x;
    }
  }
  path.yaw_decay = (lo + hi) * 0.5f;
}

}  // namespace

// Copies the track fields in the order TrapRecord declares them; runoff_centre.y lands in the
// unused field.
TrapRecord trap_record(const TrackLayout& t) {
  return {t.trap_centre.x,   t.trap_centre.y,    t.trap_centre.z,   t.trap_axis.x,     t.trap_axis.y,
          t.trap_axis.z,     t.trap_half_length, t.trap_half_width, t.trap_bed_depth,  t.runoff_centre.x,
          t.runoff_centre.y, t.runoff_centre.z,  t.runoff_radius,   t.runoff_anchor.x, t.runoff_anchor.y,
          t.runoff_anchor.z, t.runoff_angle,     t.runoff_from,     t.runoff_to,       t.runoff_width,
          t.runoff_taper};
}

TrackLocator track_locator(const TrackLayout& track) {
  // The lambda holds a reference to the track, so it must not outlive it.
  return [&track](Vec3 point, int mode, float hint) {
    return locate_on_track(track, point, mode == 0 ? TrackSearch::full : TrackSearch::window, hint);
  };
}

SlidePath build_slide_path(const TrapRecord& trap, const TrackLocator& locate) {
  SlidePath path;
  path.start = {trap.path_start_x, trap.path_start_y, trap.path_start_z};
  path.direction = {trap.axis_x, trap.axis_y, trap.axis_z};
  const Vec3 d = path.direction;
  path.trap_distance = trap_entry_distance(trap, path.start, d);
  path.asphalt_end = asphalt_end_distance(path.start, d, path.trap_distance, locate);
  path.lead_distance = path.trap_distance - 42.0f;
  // The lead-in arc has radius 73 m, its centre to the left of the path at the lead distance, so
  // the arc joins the straight tangentially.
  path.arc_centre = path.start + path.lead_distance * d + LEAD_ARC_RADIUS * Vec3{-d.z, 0.0f, d.x};

  float s = path.lead_distance;
  float v = SLIDE_START_SPEED;
  bool reached_trap = false;
  bool stopped = false;
  path.samples.reserve(INTEGRATION_STEPS / 8 + 1);
  // 52,801 iterations give 6,601 samples; once the car stops, the continue still lets samples be
  // pushed, so the table always spans 0.9 s to 7.5 s.
  for (uint32_t j = 0; j <= INTEGRATION_STEPS; ++j) {
    const float t = SLIDE_PATH_START_TIME + static_cast<float>(j) * INTEGRATION_STEP;
    if (j % 8 == 0) path.samples.push_back({s, v, 0.0f});
    if (v <= 0.0f) continue;
    const float next = std::max(v - deceleration(path, s) * INTEGRATION_STEP, 0.0f);
    // Trapezoidal rule: the step advances by the mean of the speeds before and after it.
    s += (v + next) * 0.5f * INTEGRATION_STEP;
    if (!reached_trap && s >= path.trap_distance) {
      reached_trap = true;
      // The recorded time is the start of the step in which the crossing happened.
      path.trap_time = t;
    }
    if (!stopped && next == 0.0f) {
      stopped = true;
      path.rest_time = t;
    }
    v = next;
  }
  fit_yaw(path);

  float rolled = 0.0f;
  // Each sample stores the distance rolled before it, so samples[0].l is 0; only motion along the
  // body's heading rolls the wheels, none once the yaw passes 90°, faded out by 1 − smoothstep01
  // of 2(τ − 0.8).
  for (size_t j = 0; j < path.samples.size(); ++j) {
    path.samples[j].l = rolled;
    const float tau = SLIDE_PATH_START_TIME + 0.001f * static_cast<float>(j);
    const float fade = 1.0f - smoothstep01(2.0f * (tau - 0.8f));
    rolled += fade * path.samples[j].v * std::max(std::cos(slide_yaw(path, tau)), 0.0f) * 0.001f;
  }
  return path;
}

float slide_yaw(const SlidePath& path, float t) {
  if (t < SLIDE_PATH_START_TIME) {
    // Grows quadratically from 0 at 0.1 s to YAW_START at 0.9 s, matching the next branch at τ =
    // 0.
    const float x = clamp_f((t - 0.1f) / 0.8f, 0.0f, 1.0f);
    return YAW_START * x * x;
  }
  if (t < path.trap_time) {
    const float tau = t - SLIDE_PATH_START_TIME;
    return YAW_START + YAW_LINEAR * tau + path.yaw_quadratic * tau * tau;
  }
  const float span = rest_span(path);
  const float c = path.yaw_decay;
  // Rises from YAW_AT_TRAP by 0.4537857 in total, reaching it at rest_time; the min holds the yaw
  // constant after rest.
  return YAW_AT_TRAP +
         0.4537857f * (1.0f - std::exp(-c * std::min(t - path.trap_time, span))) / (1.0f - std::exp(-c * span));
}

namespace {

// The path samples interpolated at t ≥ 0.9 s (past the table: its last two samples, f at most 1).
SlideSample interpolated_sample(const SlidePath& path, float t) {
  // Example: t = 1.2345 gives x = 334.5, so i = 334 and f = 0.5.
  const float x = (t - SLIDE_PATH_START_TIME) / 0.001f;
  const uint32_t last = static_cast<uint32_t>(path.samples.size() - 2);
  const uint32_t i = std::min(saturating_u32(std::floor(x)), last);
  const float f = std::min(x - static_cast<float>(i), 1.0f);
  const SlideSample& a = path.samples[i];
  const SlideSample& b = path.samples[i + 1];
  return {a.s + (b.s - a.s) * f, a.v + (b.v - a.v) * f, a.l + (b.l - a.l) * f};
}

bool on_lead_arc(const SlidePath& path, float t) { return t < SLIDE_PATH_START_TIME || path.samples.size() < 2; }

}  // namespace

PathPose car_path_pose(const SlidePath& path, float t) {
  if (on_lead_arc(path, t)) {
    // Negative before 0.9 s: the arc length still to drive, divided by the radius, turns the joint
    // point back along the arc; t = 0 gives −0.497 rad and a rolling distance of −36.27 m.
    const float angle = (SLIDE_PATH_START_TIME - t) * SLIDE_START_SPEED / -LEAD_ARC_RADIUS;
    const Vec3 joint = path.start + path.lead_distance * path.direction;
    return {path.arc_centre + horizontal_turn(joint - path.arc_centre, angle), horizontal_turn(path.direction, angle),
            SLIDE_START_SPEED, (t - SLIDE_PATH_START_TIME) * SLIDE_START_SPEED};
  }
  const SlideSample here = interpolated_sample(path, t);
  return {path.start + here.s * path.direction, path.direction, here.v, here.l};
}

CarState car_state_at(const SlidePath& path, float t) {
  const PathPose pose = car_path_pose(path, t);
  // On the arc the distance counts back from lead_distance at 40.3 m/s.
  const float s = on_lead_arc(path, t) ? path.lead_distance - (SLIDE_PATH_START_TIME - t) * SLIDE_START_SPEED
                                       : interpolated_sample(path, t).s;
  const float yaw = slide_yaw(path, t);
  const float o = path.trap_time;
  const float u = path.rest_time;
  const float e0 = smoothstep01((s - (path.asphalt_end - 1.2f)) / 2.4f);
  const float e1 = smoothstep01((t - o) / 0.3f);
  const float e2 = smoothstep01((t - (o - 0.05f)) / 0.35f);
  const float e3 = smoothstep01((t - (o + 0.3f)) / (u - (o + 0.3f)));
  const float b0 = smoothstep01((t - 0.6f) / 0.2f);
  const float b1 = smoothstep01((t - 0.9f) / 0.45f);
  const float b2 = smoothstep01(t / 0.3f);
  const float b3 = smoothstep01((t - o) / 0.6f);
  const float c1 = smoothstep01(2.0f * (t - 0.9f));
  const float c2 = smoothstep01(2.0f * t);

  // Braking pitch is applied only on the straight path while the car still moves.
  const float a = (t < SLIDE_PATH_START_TIME || pose.speed == 0.0f) ? 0.0f : deceleration(path, s);
  const Vec3 h = pose.heading;
  const float cy = std::cos(yaw);
  const float sy = std::sin(yaw);
  const float rest = std::max(t - u, 0.0f);
  // A damped 9 rad/s rock that starts at rest_time.
  const float rock = std::sin(9.0f * rest) * std::exp(-3.2f * rest);
  const float bump_x = (t - o - 0.35f) / 0.28f;
  const float bump = std::exp(-(bump_x * bump_x));

  CarState state;
  state.position = pose.position;
  // Leaving the asphalt lowers the body 0.025 m; once in the gravel the b3 term settles it at
  // −0.05 m in total (−0.025 − 0.05 + 0.025).
  state.position.y = pose.position.y - 0.025f * e0 + b3 * (-0.05f + 0.025f * e0);
  // The travel direction turned by the yaw with horizontal_turn's formula, expressed as an angle.
  state.heading = std::atan2(h.x * cy - h.z * sy, h.z * cy + h.x * sy);
  state.pitch = (0.012f * a / 11.5f - 0.01f * rock) * cy;
  state.roll =
      -0.055f * e2 * (1.0f - 0.45f * e3) + (1.0f - e1) * (-0.008f * c1 - 0.02f * c2) - 0.035f * bump + 0.022f * rock;
  state.speed = pose.speed;
  state.travel = h;
  state.rolling_distance = pose.rolling_distance;
  state.front_wheel_angle = 0.36f * b1 - 0.06f * b2;
  state.wheel_factor = b0;
  return state;
}

CarCollider car_collider_at(const SlidePath& path, float t) {
  const CarState state = car_state_at(path, t);
  // The first three columns of the body matrix T · Ry(heading) · (Rx(pitch) · Rz(roll)),
  // written out: the 4 × 4 products give exactly these sums (their other terms are zeros).
  const float ch = std::cos(state.heading), sh = std::sin(state.heading);
  const float cp = std::cos(state.pitch), sp = std::sin(state.pitch);
  const float cr = std::cos(state.roll), sr = std::sin(state.roll);
  // Rotation about the vertical by the heading, applied to each column after pitch and roll.
  auto turn = [&](Vec3 c) { return Vec3{ch * c.x + sh * c.z, c.y, -sh * c.x + ch * c.z}; };
  CarCollider collider;
  collider.position = state.position;
  collider.axis_x = turn({cr, cp * sr, sp * sr});
  collider.axis_y = turn({-sr, cp * cr, sp * cr});
  collider.axis_z = turn({0.0f, -sp, cp});
  collider.speed = state.speed;
  // The axes are orthonormal, so dot products give the travel direction's coordinates in the car's
  // frame.
  collider.travel_local = {dot(state.travel, collider.axis_x), dot(state.travel, collider.axis_y),
                           dot(state.travel, collider.axis_z)};
  return collider;
}

}  // namespace quorvalen
