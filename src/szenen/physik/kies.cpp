/*
 * Simulates gravel stones as spheres of varying radius in position-based steps of 1/120 s while a
 * car passes along a path built from the trap. create_gravel_state lays a jittered close-packed
 * bed in the trap and sizes the grid. step_gravel predicts positions under gravity and bins them.
 * It then solves each stone against neighbours, the trap floor and walls, and the car's wheels and
 * body into solved, swaps that into predicted, and derives velocities. step_gravel_frame runs two
 * steps per 1/60 s frame and can roll each stone's rotation by its horizontal travel since drawn
 * was last set.
 */
#include "szenen/physik/kies.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "bench/workload_hash.h"
#include "szenen/physik/zufall.h"

namespace quorvalen {
namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float STEP = 1.0f / 120.0f;
constexpr float GRAVITY_PER_STEP = 0.08175f;  // 9.81 ÷ 120
constexpr float TYRE_HALF_WIDTH = 0.16f;

// An angle wrapped into [−π, π).
float wrap_angle(float a) {
  // e.g. a = 4: fmod(7.1416, 6.2832) = 0.8584, minus π gives −2.2832, which is 4 − 2π.
  float w = std::fmod(a + PI, TWO_PI);
  if (w < 0.0f) w += TWO_PI;
  return w - PI;
}

// Coordinates of a horizontal point along and across the trap.
struct TrapCoords {
  float along;
  float across;
};

// along projects the offset onto (axis_x, axis_z), and across onto the perpendicular (axis_z,
// −axis_x). The solver maps corrections back through the same pair.
TrapCoords trap_coords(const TrapRecord& trap, float x, float z) {
  const float dx = x - trap.centre_x;
  const float dz = z - trap.centre_z;
  return {dx * trap.axis_x + dz * trap.axis_z, dx * trap.axis_z - dz * trap.axis_x};
}

bool inside_rectangle(const TrapRecord& trap, TrapCoords c) {
  return std::fabs(c.along) <= trap.half_length && std::fabs(c.across) <= trap.half_width;
}

float bend_distance(const TrapRecord& trap, float x, float z) {
  const float dx = x - trap.bend_centre_x;
  const float dz = z - trap.bend_centre_z;
  return std::sqrt(dx * dx + dz * dz);
}

// Ground height under a horizontal point: the trap floor, the track inside the bend, the
// gravel band along the bend's outer edge, the grass beyond.
float floor_height(const TrapRecord& trap, float x, float z) {
  const float dist = bend_distance(trap, x, z);
  // The trap floor applies only inside the rectangle and outside the bend circle. Inside the
  // circle lies the track, 2.5 cm down.
  if (inside_rectangle(trap, trap_coords(trap, x, z)) && dist >= trap.bend_radius) return -trap.depth;
  if (dist < trap.bend_radius) return -0.025f;
  // The arc is measured along the bend circle from edge_angle. m is how far inside the band
  // [edge_start, edge_end] the point lies, and the profile rises as a quarter ellipse, e.g. m =
  // half the edge width gives 0.866 of the edge height.
  const float arc =
      wrap_angle(std::atan2(z - trap.bend_centre_z, x - trap.bend_centre_x) - trap.edge_angle) * trap.bend_radius;
  const float m = std::min(arc - trap.edge_start, trap.edge_end - arc);
  float profile = 0.0f;
  if (m > 0.0f) {
    const float c = std::max(0.0f, 1.0f - m / trap.edge_width);
    profile = std::sqrt(1.0f - c * c) * trap.edge_height;
  }
  // A point whose distance beyond the circle is within the profile stands on the band at height 0.
  // Any other point is at −0.025.
  return profile >= dist - trap.bend_radius ? 0.0f : -0.025f;
}

// Per-stone random numbers for the car's kick, in [0, 1).
float stone_hash(uint32_t stone, uint32_t stream) {
  // The stream constant keeps the different numbers of one stone independent. The final 24 bits ×
  // 2⁻²⁴ give [0, 1).
  uint32_t x = (stone * 0x9E3779B9u) ^ stream;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return static_cast<float>((x >> 8) ^ (x >> 24)) * 0x1p-24f;
}

// Projects onto the car's three axes. to_world rebuilds a world point from the same axes.
Vec3 to_local(const CarCollider& car, Vec3 p) {
  const Vec3 rel = p - car.position;
  return {dot(rel, car.axis_x), dot(rel, car.axis_y), dot(rel, car.axis_z)};
}

Vec3 to_world(const CarCollider& car, Vec3 l) {
  return car.position + (car.axis_x * l.x + car.axis_y * l.y + car.axis_z * l.z);
}

float side_of(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// What the car did to one stone, in the car's frame.
struct CarPush {
  bool moved = false;
  Vec3 normal;       // of the last contact
  float factor = 0;  // how much the car drives into the stone, 0..1
};

// Each wheel is a cylinder along the car's x axis, and the stone's radius r inflates it in width
// and radius.
void push_out_of_wheels(const Kies& state, const CarCollider& car, float r, Vec3 l0, Vec3& l, CarPush& push) {
  const float rw = state.wheel_radius;
  for (const Vec3& anchor : state.wheel_anchors) {
    const float w = r + TYRE_HALF_WIDTH - std::fabs(l.x - anchor.x);
    const float dy = l.y - anchor.y;
    const float dz = l.z - anchor.z;
    const float rho = std::sqrt(dy * dy + dz * dz);
    // A hit needs overlap in width and radius. A centre on the wheel axis has no radial direction
    // and is skipped.
    if (!(w > 0.0f && rho < r + rw && rho >= 1e-5f)) continue;
    const float radial = r + rw - rho;
    const bool started_beyond_face = std::fabs(l0.x - anchor.x) >= r + TYRE_HALF_WIDTH;
    float weight;
    // The stone goes out sideways when that is the shallower way or when it began the step beyond
    // the tyre face, so it cannot tunnel into the tread. The side then comes from the start
    // position.
    if (radial > w || started_beyond_face) {
      const float side = side_of(started_beyond_face ? l0.x - anchor.x : l.x - anchor.x);
      l.x = anchor.x + side * (r + TYRE_HALF_WIDTH);
      push.normal = {side, 0.0f, 0.0f};
      weight = 1.0f;
    } else {
      const float scale = (r + rw) / rho;
      l.y = anchor.y + dy * scale;
      l.z = anchor.z + dz * scale;
      push.normal = {0.0f, dy / rho, dz / rho};
      weight = 0.6f;
    }
    // The factor is the car's travel into the contact normal, weighted 0.6 for tread contacts. It
    // keeps the largest value over the wheels.
    push.factor = std::max(push.factor, weight * std::max(0.0f, dot(car.travel_local, push.normal)));
    push.moved = true;
  }
}

void push_out_of_body(const Kies& state, const CarCollider& car, float r, Vec3 l0, Vec3& l, CarPush& push) {
  // The body's half width of 0.96 m narrows beside a wheel, to 3 cm inside the tyre face, for
  // stones low and within reach of that wheel along z.
  float half_width = 0.96f;
  for (const Vec3& anchor : state.wheel_anchors) {
    const bool same_side = (anchor.x >= 0.0f) == (l.x >= 0.0f);
    if (same_side && std::fabs(l.z - anchor.z) < state.wheel_radius + 0.15f &&
        l.y < anchor.y + state.wheel_radius + 0.12f) {
      half_width = std::min(half_width, std::fabs(anchor.x) - TYRE_HALF_WIDTH - 0.03f);
    }
  }
  // Every bound grows by r, so the stone's centre is tested against a box inflated by its radius.
  half_width += r;
  const float y_lo = 0.06f - r, y_hi = 1.2f + r;
  const float z_lo = -2.25f - r, z_hi = 2.3f + r;
  if (!(l.x > -half_width && l.x < half_width && l.y > y_lo && l.y < y_hi && l.z > z_lo && l.z < z_hi)) return;

  // Faces in tie order: front, rear, +x, −x, top, bottom.
  struct Face {
    int axis;    // 0 x, 1 y, 2 z
    float sign;  // outward
    float plane;
  };
  const Face faces[6] = {{2, 1, z_hi},         {2, -1, z_lo}, {0, 1, half_width},
                         {0, -1, -half_width}, {1, 1, y_hi},  {1, -1, y_lo}};
  auto coord = [](Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };

  // Among faces the stone was outside of at the step's start, picks the one crossed latest in the
  // step. That is the face it entered through.
  int chosen = -1;
  float latest = -1.0f;
  for (int f = 0; f < 6; ++f) {
    const float before = coord(l0, faces[f].axis);
    const float now = coord(l, faces[f].axis);
    if (faces[f].sign * (before - faces[f].plane) < 0.0f) continue;  // started inside this face
    const float fraction = (before - faces[f].plane) / (before - now);
    if (fraction > latest) {
      latest = fraction;
      chosen = f;
    }
  }
  // A stone already inside at the start goes out its nearest face. A stone in the lower half never
  // takes the top face, so it is not lifted through the body.
  if (chosen < 0) {
    const bool upper_half = l.y > (y_lo + y_hi) * 0.5f;
    float least = 0.0f;
    for (int f = 0; f < 6; ++f) {
      if (f == 4 && !upper_half) continue;
      const float depth = faces[f].sign * (faces[f].plane - coord(l, faces[f].axis));
      if (chosen < 0 || depth < least) {
        least = depth;
        chosen = f;
      }
    }
  }
  const Face& face = faces[chosen];
  Vec3 normal{};
  if (face.axis == 0) {
    l.x = face.plane;
    normal.x = face.sign;
  } else if (face.axis == 1) {
    l.y = face.plane;
    normal.y = face.sign;
  } else {
    l.z = face.plane;
    normal.z = face.sign;
  }
  push.normal = normal;
  push.factor = std::max(push.factor, std::max(0.0f, dot(car.travel_local, normal)));
  push.moved = true;
}

struct StepInput {
  const Kies& state;
  CarCollider now;
  CarCollider before;
};

// The car's wheels and body push the stone out; a moved stone gets a kick and a lift.
Vec3 collide_with_car(const StepInput& in, uint32_t a, float r, Vec3 p0, Vec3 p, uint32_t stone_contacts) {
  const Vec3 off = p - in.now.position;
  // Stones more than 3 m (9 = 3²) from the car's position skip the collision work.
  if (!(dot(off, off) < 9.0f)) return p;
  Vec3 l = to_local(in.now, p);
  // The start position uses the car's previous pose, so l − l0 includes the car's own motion over
  // the step.
  const Vec3 l0 = to_local(in.before, p0);
  CarPush push;
  push_out_of_wheels(in.state, in.now, r, l0, l, push);
  push_out_of_body(in.state, in.now, r, l0, l, push);
  if (!push.moved) return p;

  const Vec3 n = push.normal;
  // v is how far the stone moved against the normal in the car's frame this step.
  const float v = std::max(0.0f, -dot(l - l0, n));
  // Crowded stones are kicked less: 0 contacts keeps the full kick, 3 halve it, and 6 or more
  // cancel it.
  const float crowd = clamp_f(1.0f - static_cast<float>(stone_contacts) / 6.0f, 0.0f, 1.0f);
  // An extra push along the normal of 0.15 to 0.6 times v, varying per stone.
  l = l + ((0.15f + 0.45f * stone_hash(a, 0x85EBCA6Bu)) * crowd * v) * n;
  const float flat = std::sqrt(n.x * n.x + n.z * n.z);
  // Sideways scatter of up to ±0.3 v, horizontal and perpendicular to the normal. A near-vertical
  // normal gets none.
  if (flat > 0.1f) l = l + ((stone_hash(a, 0x0BD794D6u) - 0.5f) * 0.6f * v) * Vec3{n.z / flat, 0.0f, -n.x / flat};

  Vec3 out = to_world(in.now, l);
  // Only low stones not already rising faster than 2.5 m/s get lift. With factor 1 and speed 20 it
  // is 0.012 to 0.028 m in this step.
  if (out.y < 0.45f && (out.y - p0.y) * 120.0f < 2.5f) {
    out.y += (0.6f + 0.8f * stone_hash(a, 0x17AF29ACu)) * (0.12f / 120.0f) * (push.factor * in.now.speed);
  }
  return out;
}

// The contact solve for stone a: reads predicted and start positions, returns the solved one.
Vec4 solve_stone(const StepInput& in, uint32_t a) {
  const Kies& s = in.state;
  const TrapRecord& trap = s.trap;
  const Vec4 own = s.predicted[a];
  const float r = own.w;
  const Vec3 p0 = xyz(s.positions[a]);
  Vec3 p = xyz(own);

  NeighbourList list;
  // This grid keeps per-stone cell codes, so the stone's own code gives its 27-cell neighbourhood.
  grid_cell_range(s.grid.cell_codes[a], s.grid.slots, s.grid.step, list);
  Vec3 sum{};
  uint32_t contacts = 0;
  const float ir3 = 1.0f / (r * r * r);
  grid_for_each_neighbour(s.grid, list, a, [&](uint32_t b) {
    const Vec4 other = s.predicted[b];
    const Vec3 q = xyz(other);
    const float rb = other.w;
    const Vec3 diff = p - q;
    const float d2 = dot(diff, diff);
    const float reach = r + rb;
    // Separated or coincident pairs are skipped.
    if (!(d2 < reach * reach) || d2 < 1e-12f) return;
    ++contacts;
    // w is this stone's share of the correction by inverse volume: equal radii give 0.5, and r = 2
    // rb gives 1/9, so the smaller stone moves more.
    const float w = ir3 / (1.0f / (rb * rb * rb) + ir3);
    const float d = std::sqrt(d2);
    const Vec3 n = diff / d;
    const float e = reach - d;
    const Vec3 m = (p - p0) - (q - xyz(s.positions[b]));
    const Vec3 t = m - dot(m, n) * n;
    const float tl = length(t);
    // m is the relative displacement this step, and t is its tangential part. Slip below 0.55 e is
    // cancelled entirely, and larger slip is reduced by 0.35 e.
    const float f = 0.55f * e > tl ? 1.0f : std::min(0.35f * e / std::max(tl, 1e-9f), 1.0f);
    sum = sum + w * (e * n - f * t);
  });
  // Corrections are averaged over contacts and over-relaxed by 1.5, e.g. 3 contacts apply half the
  // sum.
  if (contacts > 0) p = p + (1.5f / static_cast<float>(contacts)) * sum;

  const float g = floor_height(trap, p.x, p.z);
  // A stone reaching the ground rests on it and keeps 55% of its horizontal motion.
  if (p.y - r < g) {
    p.y = g + r;
    p.x = p0.x + 0.55f * (p.x - p0.x);
    p.z = p0.z + 0.55f * (p.z - p0.z);
  }

  // A stone that started in the trap's pit and is still low is held inside its walls, clamped to
  // half extents minus r. If it is below −0.01 and overlaps the bend circle, it is pushed radially
  // out of it.
  if (p.y < 0.03f && inside_rectangle(trap, trap_coords(trap, p0.x, p0.z)) &&
      bend_distance(trap, p0.x, p0.z) >= trap.bend_radius) {
    const TrapCoords c = trap_coords(trap, p.x, p.z);
    const float d_along = clamp_f(c.along, -(trap.half_length - r), trap.half_length - r) - c.along;
    const float d_across = clamp_f(c.across, -(trap.half_width - r), trap.half_width - r) - c.across;
    p.x += d_along * trap.axis_x + d_across * trap.axis_z;
    p.z += d_along * trap.axis_z - d_across * trap.axis_x;
    const float dist = bend_distance(trap, p.x, p.z);
    if (p.y < -0.01f && dist - trap.bend_radius < r && dist > 0.0f) {
      const float scale = (trap.bend_radius + r) / dist;
      p.x = trap.bend_centre_x + (p.x - trap.bend_centre_x) * scale;
      p.z = trap.bend_centre_z + (p.z - trap.bend_centre_z) * scale;
    }
  }

  // Stones are confined to 60 m around the trap centre and 20 m in height.
  p.x = clamp_f(p.x, trap.centre_x - 60.0f, trap.centre_x + 60.0f);
  p.z = clamp_f(p.z, trap.centre_z - 60.0f, trap.centre_z + 60.0f);
  p.y = std::min(p.y, 20.0f);

  // The car acts last so the neighbour and floor corrections cannot undo its push. The contact
  // count damps its kick.
  p = collide_with_car(in, a, r, p0, p, contacts);
  return {p.x, p.y, p.z, r};
}

// Layers, rows and columns of a hexagonal close packing filling the trap, jittered.
void lay_stone_bed(Kies& state, float r0) {
  const TrapRecord& trap = state.trap;
  // b is 1.15 r0, the largest stone radius, c is the lattice spacing, and d is the close-packing
  // layer spacing √(2/3) · c.
  const float b = 1.15f * r0;
  const float c = 2.0f * b;
  const float d = 0.8165f * c;
  // Layer h exists while its centre height h · d + b − depth stays at or below 0.027.
  uint32_t layers = 0;
  while ((b - trap.depth - 0.023f) + static_cast<float>(layers) * d <= 0.004f) ++layers;

  // Fixed seeds give the same bed every run. Separate generators keep positions and rotations in
  // independent streams.
  XorShift32 bed(185469710u);
  XorShift32 spin(13821153u);
  for (uint32_t h = 0; h < layers; ++h) {
    // Alternate layers shift by half a spacing along and 0.289 c across. Counting from the top
    // keeps the top layer unshifted.
    const bool shifted = (layers - 1 - h) % 2 == 1;
    const float shift_along = shifted ? 0.5f * c : 0.0f;
    const float shift_across = shifted ? 0.289f * c : 0.0f;
    const float y0 = static_cast<float>(h) * d + (b - trap.depth);
    const float first_row = shift_across + (b - trap.half_width);
    // The number of row steps of 0.866 c that fit across the trap after the first row.
    const float rows =
        std::floor(((trap.half_width - b) - (shift_across + b - trap.half_width)) / (0.866f * c) + 0.001f);
    for (int64_t k = 0; static_cast<float>(k) <= rows; ++k) {
      const float z = first_row + static_cast<float>(k) * 0.866f * c;
      float row_start = shift_along + (b - trap.half_length);
      // Odd rows start half a spacing later, forming a triangular lattice within the layer.
      if (k % 2 == 1) row_start += 0.5f * c;
      for (uint32_t m = 0;; ++m) {
        const float x = row_start + static_cast<float>(m) * c;
        if (!(x <= trap.half_length - b + 0.0001f)) break;
        // All three draws happen before the bend test, so a skipped slot still advances the bed
        // stream.
        const float s1 = bed.unit();
        const float j2 = bed.unit() * 0.5f * c - 0.25f * c;
        const float j3 = bed.unit() * 0.5f * c - 0.25f * c;
        const float wx = trap.centre_x + x * trap.axis_x + z * trap.axis_z + j2;
        const float wz = trap.centre_z + x * trap.axis_z - z * trap.axis_x + j3;
        // Slots whose jittered centre lies within b of the bend circle stay empty.
        if (!(bend_distance(trap, wx, wz) - trap.bend_radius >= b)) continue;
        // Radii range from 0.85 r0 to 1.15 r0.
        const float radius = (0.85f + 0.3f * s1) * r0;
        // The height follows the trap's slope axis_y along x, plus its base height.
        const Vec4 p{wx, y0 + x * trap.axis_y + trap.base_height, wz, radius};
        state.positions.push_back(p);
        state.velocities.push_back({});
        const float u1 = spin.unit();
        const float a2 = spin.unit() * TWO_PI;
        const float a3 = spin.unit() * TWO_PI;
        // Three uniform draws make a uniformly random unit quaternion.
        const float lo = std::sqrt(1.0f - u1);
        const float hi = std::sqrt(u1);
        state.rotations.push_back({lo * std::sin(a2), lo * std::cos(a2), hi * std::sin(a3), hi * std::cos(a3)});
      }
    }
  }
  // All position buffers start equal, so the first swap and the first spin start from the laid
  // bed.
  state.predicted = state.positions;
  state.solved = state.positions;
  state.drawn = state.positions;
}

}  // namespace

Kies create_gravel_state(const TrapRecord& trap, const TrackLocator& locate, float share,
                         const std::array<Vec3, 4>& wheel_anchors, float wheel_radius) {
  Kies state;
  state.trap = trap;
  state.path = build_slide_path(trap, locate);
  state.wheel_anchors = wheel_anchors;
  state.wheel_radius = wheel_radius;
  // e.g. share 1 gives 0.026 m and share 0.125 gives 0.052 m. Shares below 0.05 are treated as
  // 0.05, giving about 0.0706 m.
  const float r0 = 0.026f / std::cbrt(std::max(share, 0.05f));
  // The cell of 2.3 r0 equals twice the largest radius, so any touching pair lies in adjacent
  // cells.
  state.cell_size = 2.3f * r0;
  lay_stone_bed(state, r0);
  grid_resize(state.grid, state.positions.size());
  return state;
}

Ergebnis<Kies> create_gravel_state(const TrackLayout& track, const WagenModell& car, float share) {
  // Fails unless the model has at least ANZAHL parts.
  if (car.teile.size() < wagen_teil::ANZAHL) return fehler("das Wagenmodell hat keine vier Raeder");
  std::array<Vec3, 4> anchors;
  // The four wheel parts are taken in order from RAD_VORN_RECHTS. Their pivots are the anchors,
  // and the first one gives the radius.
  for (uint32_t w = 0; w < 4; ++w) anchors[w] = car.teile[wagen_teil::RAD_VORN_RECHTS + w].drehpunkt;
  return create_gravel_state(trap_record(track), track_locator(track), share, anchors,
                             wheel_radius(car.teile[wagen_teil::RAD_VORN_RECHTS]));
}

void step_gravel(Kies& state, Arbeiter& pool, float t) {
  // The car at t and one step earlier lets the contact code see the car's motion over this step.
  const StepInput in{state, car_collider_at(state.path, t), car_collider_at(state.path, t - STEP)};
  const uint64_t n = state.positions.size();
  // The new stamp invalidates slots written in earlier steps.
  state.grid.step += 1;

  parallel_for(pool, n, [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) {
      const Vec4 p = state.positions[i];
      const Vec4 v = state.velocities[i];
      // Gravity enters only the prediction. positions stays the start of step state until the last
      // pass.
      const float vy = v.y - GRAVITY_PER_STEP;
      const Vec4 predicted{p.x + v.x * STEP, p.y + vy * STEP, p.z + v.z * STEP, p.w};
      state.predicted[i] = predicted;
      grid_key_pass(state.grid, i, xyz(predicted), state.cell_size);
    }
  });
  grid_sort_and_ranges(state.grid, pool);

  parallel_for(pool, n, [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) state.solved[i] = solve_stone(in, static_cast<uint32_t>(i));
  });
  // After the swap, predicted holds the solved positions, and solved's old contents are
  // overwritten next step.
  std::swap(state.predicted, state.solved);

  parallel_for(pool, n, [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) {
      const Vec4 now = state.predicted[i];
      const Vec4 old = state.positions[i];
      // Upward speed is capped at 5 m/s. Speeds under 0.02 m/s (0.0004 = 0.02²) become zero so
      // stones settle, and faster ones are capped and damped by 0.2%.
      const Vec3 v{(now.x - old.x) * 120.0f, std::min((now.y - old.y) * 120.0f, 5.0f), (now.z - old.z) * 120.0f};
      const float s = dot(v, v);
      const Vec3 damped = s < 0.0004f ? Vec3{} : capped_at_20(v, s) * 0.998f;
      state.velocities[i] = {damped.x, damped.y, damped.z, 0.0f};
      state.positions[i] = now;
    }
  });
}

void gravel_stone_spin(Kies& state, uint64_t start, uint64_t end) {
  for (uint64_t i = start; i < end; ++i) {
    const Vec4 p = state.positions[i];
    const Vec4 seen = state.drawn[i];
    const float dx = p.x - seen.x;
    const float dz = p.z - seen.z;
    const float moved = std::sqrt(dx * dx + dz * dz);
    if (moved > 1e-5f) {
      // Rolling without slipping: about the horizontal axis across the movement.
      const float half = moved / p.w * 0.5f;
      // The roll angle is moved ÷ radius and the quaternion uses half of it. Dividing by moved
      // turns (dz, 0, −dx) into a unit axis scaled by sin(half), e.g. 0.026 m on a 0.026 m stone
      // is one radian.
      const float s = std::sin(half) / moved;
      const Vec4 turn{dz * s, 0.0f, -dx * s, std::cos(half)};
      const Vec4 q = state.rotations[i];
      // The product turn × q applies the new roll after the stone's existing rotation.
      state.rotations[i] = {turn.w * q.x + turn.x * q.w + turn.y * q.z - turn.z * q.y,
                            turn.w * q.y - turn.x * q.z + turn.y * q.w + turn.z * q.x,
                            turn.w * q.z + turn.x * q.y - turn.y * q.x + turn.z * q.w,
                            turn.w * q.w - turn.x * q.x - turn.y * q.y - turn.z * q.z};
    }
    // drawn updates even for unmoved stones, so the next roll measures from here.
    state.drawn[i] = p;
  }
}

void step_gravel_frame(Kies& state, Arbeiter& pool, int64_t frame, bool spin) {
  // Frame f covers steps at f/60 + 1/120 and f/60 + 1/60, in that order.
  const float base = static_cast<float>(frame) / 60.0f;
  step_gravel(state, pool, base + 1.0f / 120.0f);
  step_gravel(state, pool, base + 1.0f / 60.0f);
  if (spin) {
    parallel_for(pool, state.positions.size(),
                 [&](uint64_t first, uint64_t last) { gravel_stone_spin(state, first, last); });
  }
}

void reset_gravel_roll(Kies& state) { state.drawn = state.positions; }

uint64_t gravel_checksum(const Kies& state) {
  uint64_t hash = FNV1A_64_OFFSET;
  // Only indices present in both arrays are hashed.
  const uint64_t n = std::min(state.positions.size(), state.velocities.size());
  for (uint64_t i = 0; i < n; ++i) {
    hash = fnv1a_64(std::string_view(reinterpret_cast<const char*>(&state.positions[i]), sizeof(Vec4)), hash);
    hash = fnv1a_64(std::string_view(reinterpret_cast<const char*>(&state.velocities[i]), sizeof(Vec4)), hash);
  }
  return hash;
}

}  // namespace quorvalen
