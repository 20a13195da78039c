/*
 * Builds the chicane path with its speed profile, then simulates the car driving it and records a
 * suspension table for playback. build_chicane_drive integrates heading from a two-bump curvature
 * profile and limits speed with a curvature cap and forward and backward passes;
 * simulate_chicane_drive steps a planar yaw model for drift and steering together with a heave,
 * pitch and roll body on four sprung wheels, reading ground heights from the track's kerb zones.
 * The table's time offset puts the first kerb strike on wheel 1 at scene time 2.5 s.
 */
#include "szenen/welt/schikanen_fahrt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "szenen/strecke/strecke.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DT = 0.00025f;  // 4,000 steps per simulated second
constexpr float MASS = 1180;
constexpr float CG_HEIGHT = 0.38f;
constexpr float WHEEL_MASS = 32;
constexpr float STATIC_SPRING = 2893.95f;
constexpr float WHEEL_WEIGHT = 313.92f;
constexpr float STATIC_TYRE_DEFLECTION = 0.0114567f;
constexpr float STATIC_LOAD = 3207.87f;

float smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

// Maps into [−π, π): 3.5 becomes 3.5 − 2π ≈ −2.78.
float wrap_angle(float a) {
  float w = std::fmod(a + PI, 2 * PI);
  if (w < 0) w += 2 * PI;
  return w - PI;
}

// The playback's slow-motion profile: full speed until 1 s, 0.3 from 1.6 s to 3.6 s, back to
// full speed by 5.4 s.
float slow_motion(float t) {
  return 1 - 0.7f * smooth((t - 1) / 0.6f) + 0.4f * smooth((t - 4.6f) / 0.8f) + 0.3f * smooth((t - 3.6f) / 0.6f);
}

// load starts at the static value so the first step's grip is not zero; extension is the body
// corner's height minus the wheel's.
struct Rad {
  Vec3 pivot;
  float radius = 0;
  float height = 0;  // relative to rest
  float rate = 0;
  float load = STATIC_LOAD;
  float ground = 0;
  float suspension = 0;
  float extension = 0;
};

// The floor points that meet the sausage kerb: x = -0.8 and +0.8 at six z with their heights.
constexpr float FLOOR_Z[6] = {2.1f, 1.0f, 0.2f, -0.6f, -1.0f, -1.9f};
constexpr float FLOOR_Y[6] = {0.098f, 0.085f, 0.101f, 0.072f, 0.064f, 0.1f};

float& component(Vec4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

Vec3 body_to_world(Vec3 path_position, float yaw, Vec3 local) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {path_position.x + local.x * c + local.z * s, path_position.y + local.y,
          path_position.z - local.x * s + local.z * c};
}

// The highest ground under a tyre: its flat 0.14 m tread with rounded shoulders across, and
// its circle ahead and behind.
float ground_under_wheel(std::span<const KerbZone> kerbs, TrackPosition at, float radius) {
  // Thirteen tread points 0.025 m apart; beyond 0.07 m from the centre each kerb height is lowered
  // by a 0.09 m shoulder circle, e.g. 0.15 m out drops it by 0.09 − sqrt(0.0081 − 0.0064) ≈ 0.049
  // m.
  float ground = 0;
  for (int j = -6; j <= 6; ++j) {
    const float offset = 0.025f * static_cast<float>(j);
    const float shoulder = std::max(std::fabs(offset) - 0.07f, 0.0f);
    ground = std::max(ground, kerb_height_at(kerbs, at.laengs, at.quer + offset) -
                                  (0.09f - std::sqrt(0.0081f - shoulder * shoulder)));
  }
  const float drop_10 = radius - std::sqrt(radius * radius - 0.01f);
  const float drop_5 = radius - std::sqrt(radius * radius - 0.0025f);
  for (const float sign : {-1.0f, 1.0f}) {
    ground = std::max(ground, kerb_height_at(kerbs, at.laengs + sign * 0.1f, at.quer) - drop_10);
    ground = std::max(ground, kerb_height_at(kerbs, at.laengs + sign * 0.05f, at.quer) - drop_5);
  }
  return ground;
}

}  // namespace

ChicaneDrive build_chicane_drive(const TrackLayout& track) {
  const TrackSample start = interpolate_track_point(track, track.chicane_marks[0] - 110);
  // Entry 0 is 110 m before the first chicane mark and 5.1 m towards −side; h is the heading as
  // atan2(z, x).
  Vec3 p = start.pos - 5.1f * start.side;
  float h = std::atan2(start.tangent.z, start.tangent.x);
  ChicaneDrive drive;
  drive.positions.resize(CHICANE_DRIVE_ENTRIES);
  drive.directions.resize(CHICANE_DRIVE_ENTRIES);
  drive.curvatures.resize(CHICANE_DRIVE_ENTRIES);
  drive.speeds.resize(CHICANE_DRIVE_ENTRIES);
  for (int m = 0; m < CHICANE_DRIVE_ENTRIES; ++m) {
    const float s = CHICANE_DRIVE_STEP * static_cast<float>(m);
    drive.positions[m] = {p.x, p.y, p.z, 0};
    drive.directions[m] = {std::cos(h), 0, std::sin(h)};
    // Two bumps of curvature, one each way: the S of the chicane.
    const float x1 = std::clamp((s - 105.2f) / 49.2f, -1.0f, 1.0f);
    const float x2 = std::clamp((s - 117.7f) / 41.8f, -1.0f, 1.0f);
    const float c1 = std::cos(PI / 2 * x1), c2 = std::cos(PI / 2 * x2);
    const float k = -0.0248f * c1 * c1 + 0.0258f * c2 * c2;
    drive.curvatures[m] = k;
    h -= CHICANE_DRIVE_STEP * k;
    p = p + CHICANE_DRIVE_STEP * Vec3{std::cos(h), 0, std::sin(h)};
  }
  // Speed: the lateral grip and top-speed limit, then accelerating forwards and braking
  // backwards within the friction circle.
  std::vector<float>& v = drive.speeds;
  std::vector<float> limit(CHICANE_DRIVE_ENTRIES);
  for (int m = 0; m < CHICANE_DRIVE_ENTRIES; ++m) {
    // v² is held to 20.601 / |k|, capped at 75: k = 0.0248 gives about 28.8 m/s; the 1e-6 floor
    // keeps straight entries finite until the cap applies.
    limit[m] = std::min(std::sqrt(20.601f / std::max(std::fabs(drive.curvatures[m]), 1e-6f)), 75.0f);
  }
  v[0] = std::min(limit[0], 58.0f);
  for (int m = 0; m + 1 < CHICANE_DRIVE_ENTRIES; ++m)
    v[m + 1] = std::min(limit[m + 1], std::sqrt(v[m] * v[m] + 0.7848f));
  // Braking room shrinks as the entry ahead uses its lateral limit: at g = 1 the sqrt term is 0
  // and v[m] may not exceed v[m + 1].
  for (int m = CHICANE_DRIVE_ENTRIES - 2; m >= 0; --m) {
    const float u = v[m + 1] * v[m + 1];
    const float g = std::min(u * std::fabs(drive.curvatures[m + 1]) / 20.601f, 1.0f);
    v[m] = std::min(v[m], std::sqrt(u + 19.62f * std::sqrt(std::max(1 - g * g, 0.0f)) * 2 * CHICANE_DRIVE_STEP));
  }
  return drive;
}

SuspensionTable simulate_chicane_drive(const ChicaneDrive& drive, const TrackLayout& track, const WagenModell& car) {
  std::array<Rad, 4> rad;
  for (int w = 0; w < 4; ++w) {
    rad[w].pivot = car.teile[wagen_teil::RAD_VORN_RECHTS + w].drehpunkt;
    rad[w].radius = wheel_radius(car.teile[wagen_teil::RAD_VORN_RECHTS + w]);
  }
  const float front_axle = rad[0].pivot.z;
  const float rear_axle = -rad[2].pivot.z;
  const std::span<const KerbZone> kerbs = track.kerbs;
  // With no sausage-kerb zone the window stays empty (0 > −1) and the floor contact below never
  // runs; otherwise it is that zone's span widened by 4 m at each end.
  float window_from = 0, window_to = -1;
  for (const KerbZone& z : track.kerbs) {
    if (z.kind == kerb_art::WURST) {
      window_from = z.s_from - 4;
      window_to = z.s_to + 4;
      break;
    }
  }
  const float end_distance = static_cast<float>(drive.positions.size() - 1) * CHICANE_DRIVE_STEP - 1;

  float d = 0;
  // The search hint starts where the drive starts on the lap; a window around 0 would look
  // at the wrong part of the circuit.
  float laengs = track.chicane_marks[0] - 110;
  const Vec3 d0 = drive.directions[0];
  float yaw = std::atan2(d0.x, d0.z), yaw_rate = 0, steering = 0, command = 0;
  float heave = 0, pitch = 0, roll = 0, heave_rate = 0, pitch_rate = 0, roll_rate = 0;
  std::uint32_t steps = 0;
  bool hit = false;
  float hit_time = 0;
  SuspensionTable table;
  while (d < end_distance) {
    const DriveSample at = drive_profile_at(drive, d);
    const float v = at.speed, k = at.curvature, acceleration = at.acceleration;
    laengs = locate_on_track(track, at.position, TrackSearch::window, laengs).laengs;
    const float path_yaw = std::atan2(at.direction.x, at.direction.z);
    const float drift = wrap_angle(yaw - path_yaw);

    std::array<float, 4> grip{};
    // Grip rises less than linearly with load: 4000 N gives 1, 8000 N about 1.80; negative loads
    // give 0.
    for (int w = 0; w < 4; ++w) grip[w] = std::pow(std::max(rad[w].load, 0.0f) / 4000, 0.85f);
    const float rear_grip = 7600 * (grip[2] + grip[3]);
    const float front_grip = 5800 * (grip[0] + grip[1]);

    const float drift_degrees = std::fabs(drift) * 180 / PI;
    const float wanted = k > 0 && acceleration > 0 ? 1 - 0.8f * smooth((drift_degrees - 7) / 4) : 0;
    // The command follows its target by 1/480 per step, about 0.12 s; power is wanted only on
    // positive curvature while accelerating, fading as drift goes from 7 to 11 degrees, so 9
    // degrees gives 0.6.
    command += (wanted - command) / 480;

    const float drive_force =
        std::min(std::max(std::max(acceleration, 0.0f) * 1308, command * 25662.96f), 0.97f * rear_grip);
    // What the rear friction circle leaves after drive: rear grip 10000 and drive 6000 leave 8000
    // sideways.
    const float lateral_room = std::sqrt(std::max(rear_grip * rear_grip - drive_force * drive_force, 0.0f));
    const float rear_slip = yaw_rate * rear_axle / v + drift;
    float rear_force = 0, rear_slide = 0;
    // Under 1 N of room the rear gives no side force, which also keeps the division by
    // lateral_room away from zero; rear_slide climbs from 0 where the linear force would pass the
    // room to 1 at twice it.
    if (lateral_room > 1) {
      rear_force = lateral_room * std::tanh(rear_slip * 240000 / lateral_room);
      rear_slide = std::clamp(std::fabs(rear_slip) * 240000 / lateral_room - 1, 0.0f, 1.0f);
    }
    // The front supplies what the path asks, 1308·k·v², minus the rear's share, clamped inside the
    // front grip so atanh stays finite; atanh then turns that force back into a slip angle.
    const float front_force = std::clamp(1308 * k * v * v - rear_force, -0.98f * front_grip, 0.98f * front_grip);
    const float front_slip = front_grip > 1 ? front_grip / 100000 * std::atanh(front_force / front_grip) : 0;
    const float steering_target = front_slip - drift + yaw_rate * front_axle / v;
    steering += 0.005f * (steering_target - steering);

    yaw_rate += DT * (front_force * front_axle - rear_force * rear_axle) / 1900;
    yaw += DT * yaw_rate;

    // Ground, springs and tyres at each corner.
    for (int w = 0; w < 4; ++w) {
      const Vec3 contact = body_to_world(at.position, yaw, rad[w].pivot);
      const TrackPosition under = locate_on_track(track, contact, TrackSearch::window, laengs);
      rad[w].ground = ground_under_wheel(kerbs, under, rad[w].radius);
      rad[w].extension = heave - pitch * rad[w].pivot.z + roll * rad[w].pivot.x - rad[w].height;
    }
    const float downforce = 2.5f * v * v;
    float heave_force = -MASS * 9.81f;
    float pitch_torque = -MASS * CG_HEIGHT * acceleration;
    float roll_torque = MASS * CG_HEIGHT * k * v * v;
    // All four extensions were found above from the previous step's state, so each wheel's
    // anti-roll term can read its axle partner, w ^ 1 pairing wheels 0 with 1 and 2 with 3.
    for (int w = 0; w < 4; ++w) {
      Rad& r = rad[w];
      const Rad& other = rad[w ^ 1];
      const float rate = heave_rate - pitch_rate * r.pivot.z + roll_rate * r.pivot.x - r.rate;
      float force = STATIC_SPRING - 140000 * r.extension - 7000 * rate - 150000 * (r.extension - other.extension);
      if (r.extension > 0.065f) force += -900000 * (r.extension - 0.065f);
      if (r.extension < -0.055f) force += 900000 * (-r.extension - 0.055f);
      r.suspension = force;
      const float deflection = r.ground + STATIC_TYRE_DEFLECTION - r.height;
      // Load only while the ground is above the wheel's bottom; past 0.06 m of deflection a
      // stiffer term adds in, and damping can bring the load to 0 but never below.
      r.load = deflection > 0
                   ? std::max(0.0f, 280000 * deflection + 2000000 * std::max(deflection - 0.06f, 0.0f) - 350 * r.rate)
                   : 0;
      const float on_body = force - (w < 2 ? 0.45f : 0.55f) * downforce;
      heave_force += on_body;
      pitch_torque -= on_body * r.pivot.z;
      roll_torque += on_body * r.pivot.x;
    }
    // The floor against the sausage kerb.
    if (laengs >= window_from && laengs <= window_to) {
      for (const float x : {-0.8f, 0.8f}) {
        for (int i = 0; i < 6; ++i) {
          const float z = FLOOR_Z[i];
          const TrackPosition under =
              locate_on_track(track, body_to_world(at.position, yaw, {x, 0, z}), TrackSearch::window, laengs);
          const float kerb = std::max({kerb_height_at(kerbs, under.laengs, under.quer),
                                       kerb_height_at(kerbs, under.laengs, under.quer + 0.08f),
                                       kerb_height_at(kerbs, under.laengs, under.quer - 0.08f)});
          const float floor = heave - pitch * z + roll * x + FLOOR_Y[i];
          if (kerb > 0.005f && floor < kerb) {
            const float speed = heave_rate - pitch_rate * z + roll_rate * x;
            const float push = std::max(3000000 * (kerb - floor) - 10000 * speed, 0.0f);
            heave_force += push;
            pitch_torque -= push * z;
            roll_torque += push * x;
          }
        }
      }
    }
    // Rates are updated before positions, so each position step uses the new rate; the wheels
    // follow after the body.
    heave_rate += DT * heave_force / MASS;
    pitch_rate += DT * pitch_torque / 1850;
    roll_rate += DT * roll_torque / 430;
    heave += DT * heave_rate;
    pitch += DT * pitch_rate;
    roll += DT * roll_rate;
    for (Rad& r : rad) {
      r.rate += DT * (r.load - r.suspension - WHEEL_WEIGHT) / WHEEL_MASS;
      r.height += DT * r.rate;
    }
    d += v * DT;

    if (!hit && rad[1].ground > 0.065f) {
      hit = true;
      hit_time = static_cast<float>(steps) * DT;
    }
    if (steps % 4 == 0) {
      SuspensionSample sample;
      for (int w = 0; w < 4; ++w) {
        const Rad& r = rad[w];
        const float travel = r.height - (heave - pitch * r.pivot.z + roll * r.pivot.x);
        component(sample.groups[0], w) = travel;
        component(sample.groups[1], w) = std::max(r.ground - r.height, 0.0f);
        table.peak_travel = std::max(table.peak_travel, std::fabs(travel));
        table.peak_lift = std::max(table.peak_lift, r.height - r.ground - 0.011456679f);
      }
      sample.groups[2] = {at.position.x, at.position.y, at.position.z, yaw};
      sample.groups[3] = {heave, pitch, roll, d / rad[0].radius};
      // Brake light: 0 up to a deceleration of 1.5, 1 at 4; 2.75 gives 0.5.
      sample.groups[4] = {steering, smooth((-acceleration - 1.5f) / 2.5f), drift, rear_slide};
      table.samples.push_back(sample);
    }
    ++steps;
  }
  // The kerb hit shows at scene time 2.5 s.
  float q = 0;
  // Midpoint sum of slow_motion over the first 2.5 s of scene time in 0.002 s steps, about 1.66 s
  // of simulated time; subtracting it from hit_time puts the hit at that scene moment.
  for (int i = 0; i < 1250; ++i) q += 0.002f * slow_motion((static_cast<float>(i) + 0.5f) * 0.002f);
  table.time_offset = hit_time - q;
  return table;
}

}  // namespace quorvalen
