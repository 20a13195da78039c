// Figures of the gravel round the sliding car (not a test): how high the stones pile against
// the car and how many the body box meets, for the stock the physics scenes measure and for the
// smaller shares the window shows on a slow display. The bed is stepped as the scene steps it
// (40 warm-up frames, then frames of 1/60 s) on all threads of the worker plan, up to 6.5 s.
//
// Heights are in the car's frame (y up from the car's floor plane). The body box is the one the
// stones are pushed out of: x within ±0.96, y from 0.06 to 1.2, z from −2.25 to 2.3; "near" is
// within 3 m of the car's position, where the solver looks at stones at all.
//
//   quorvalen-kies-haufen-bench [share ...]      (default: 1.0 0.25 0.05)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../messuhr.h"
#include "szenen/physik/plan.h"
#include "szenen_physik/physik_fixtures.h"

using namespace quorvalen;

namespace {

constexpr float BOX_HALF_WIDTH = 0.96f, BOX_BOTTOM = 0.06f, BOX_TOP = 1.2f, BOX_REAR = -2.25f, BOX_FRONT = 2.3f;
constexpr float BOX_MIDDLE = 0.5f * (BOX_BOTTOM + BOX_TOP);

Vec3 local_of(const CarCollider& c, Vec3 p) {
  const Vec3 rel = p - c.position;
  return {dot(rel, c.axis_x), dot(rel, c.axis_y), dot(rel, c.axis_z)};
}

// Whether a stone of radius r at local l lies in the box grown by r and a margin.
bool in_box(Vec3 l, float r, float margin) {
  const float g = r + margin;
  return std::fabs(l.x) < BOX_HALF_WIDTH + g && l.y > BOX_BOTTOM - g && l.y < BOX_TOP + g && l.z > BOX_REAR - g &&
         l.z < BOX_FRONT + g;
}

struct Touches {
  uint64_t steps = 0;
  uint64_t predicted_inside = 0, max_predicted_inside = 0;  // before the contact solve
  uint64_t on_faces = 0, max_on_faces = 0;                  // after the step, within 1 cm of the box

  void add(const Kies& k, const CarCollider& c) {
    uint64_t inside = 0, near = 0;
    for (size_t i = 0; i < k.positions.size(); ++i) {
      // After a step the solved array holds the step's predictions, before contacts.
      const Vec4 pre = k.solved[i];
      if (in_box(local_of(c, xyz(pre)), pre.w, 0.0f)) ++inside;
      const Vec4 now = k.positions[i];
      if (in_box(local_of(c, xyz(now)), now.w, 0.01f)) ++near;
    }
    ++steps;
    predicted_inside += inside;
    max_predicted_inside = std::max(max_predicted_inside, inside);
    on_faces += near;
    max_on_faces = std::max(max_on_faces, near);
  }
};

// Whether a stone's centre lies in the drawn body's bounding box (the car model's part 0) above
// its floor, where the box's bottom face keeps the bed out of it anyway.
bool in_body_mesh_box(Vec3 l) {
  const WagenTeil& body = fixture::world().car.teile[0];
  return l.y > BOX_BOTTOM + 0.05f && l.x > body.kasten_min.x && l.x < body.kasten_max.x && l.y > body.kasten_min.y &&
         l.y < body.kasten_max.y && l.z > body.kasten_min.z && l.z < body.kasten_max.z;
}

void report(const Kies& k, float t, const Touches& touches) {
  const CarCollider c = car_collider_at(k.path, t);
  const PathPose pose = car_path_pose(k.path, t);
  const float travelled = dot(pose.position - k.path.start, k.path.direction) - k.path.trap_distance;
  // The face the car drives into: the one whose outward normal is closest to its travel.
  const Vec3 v = c.travel_local;
  const bool sideways = std::fabs(v.x) >= std::fabs(v.z);
  const Vec3 car_velocity = c.speed * pose.heading;
  uint64_t near_mid = 0, near_top = 0, on_roof = 0, moving = 0, riding = 0, in_mesh = 0;
  float highest_world = NAN, highest_near = NAN, heap_front = NAN;  // nan: no such stone
  for (size_t i = 0; i < k.positions.size(); ++i) {
    const Vec4 p = k.positions[i];
    const Vec3 l = local_of(c, xyz(p));
    highest_world = std::fmax(highest_world, p.y - k.trap.base_height);
    if (length(xyz(k.velocities[i])) > 0.05f) ++moving;
    if (!(length(xyz(p) - c.position) < 3.0f)) continue;
    highest_near = std::fmax(highest_near, l.y);
    if (l.y > BOX_MIDDLE) ++near_mid;
    if (in_body_mesh_box(l)) ++in_mesh;
    if (l.y > BOX_MIDDLE && length(xyz(k.velocities[i]) - car_velocity) < 1.0f) ++riding;
    if (l.y > BOX_TOP) ++near_top;
    if (l.y > BOX_TOP && std::fabs(l.x) < BOX_HALF_WIDTH && l.z > BOX_REAR && l.z < BOX_FRONT) ++on_roof;
    // Within 1 m in front of the leading face, over its length.
    const float ahead = sideways ? (v.x >= 0 ? l.x - BOX_HALF_WIDTH : -l.x - BOX_HALF_WIDTH)
                                 : (v.z >= 0 ? l.z - BOX_FRONT : BOX_REAR - l.z);
    const bool beside = sideways ? (l.z > BOX_REAR && l.z < BOX_FRONT) : std::fabs(l.x) < BOX_HALF_WIDTH;
    if (ahead > -p.w && ahead < 1.0f && beside) heap_front = std::fmax(heap_front, l.y);
  }
  const double steps = static_cast<double>(std::max<uint64_t>(touches.steps, 1));
  std::printf("%5.2f %6.2f %6.2f %7.2f %8llu %8llu %8llu %8llu %8.3f %8.3f %9.3f %9llu %8.1f %6llu %8.1f %6llu %7llu\n",
              t, c.speed, travelled, slide_yaw(k.path, t) * 57.29578f, static_cast<unsigned long long>(near_mid),
              static_cast<unsigned long long>(riding), static_cast<unsigned long long>(near_top),
              static_cast<unsigned long long>(on_roof), highest_near, highest_world, heap_front,
              static_cast<unsigned long long>(moving), static_cast<double>(touches.predicted_inside) / steps,
              static_cast<unsigned long long>(touches.max_predicted_inside),
              static_cast<double>(touches.on_faces) / steps, static_cast<unsigned long long>(touches.max_on_faces),
              static_cast<unsigned long long>(in_mesh));
}

void run_share(float share, Arbeiter& pool) {
  Kies k = fixture::gravel_bed(share);
  std::printf(
      "\nshare %.3f: %zu stones, base radius %.4f m, trap %.2f m x %.2f m; trap reached at %.3f s, car at rest "
      "at %.3f s, %.2f m into the trap at rest\n",
      static_cast<double>(share), k.positions.size(), static_cast<double>(0.026f / std::cbrt(std::max(share, 0.05f))),
      static_cast<double>(2 * k.trap.half_length), static_cast<double>(2 * k.trap.half_width),
      static_cast<double>(k.path.trap_time), static_cast<double>(k.path.rest_time),
      static_cast<double>(k.path.samples.back().s - k.path.trap_distance));
  std::printf("%5s %6s %6s %7s %8s %8s %8s %8s %8s %8s %9s %9s %8s %6s %8s %6s %7s\n", "t s", "v m/s", "in m",
              "yaw deg", ">middle", "riding", ">top", "on roof", "hi car", "hi world", "heap lead", "moving", "box/st",
              "max", "face/st", "max", "in mesh");
  for (int64_t f = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); f < 0; ++f) step_gravel_frame(k, pool, f, false);
  reset_gravel_roll(k);
  const float report_times[] = {1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.5f};
  size_t next = 0;
  Touches touches;
  // 390 frames take the bed to 6.5 s; the scenes show it up to frame 389 (6.483 s).
  for (int64_t f = 0; f < 390 && next < std::size(report_times); ++f) {
    const float base = static_cast<float>(f) / 60.0f;
    for (float t : {base + 1.0f / 120.0f, base + 1.0f / 60.0f}) {
      step_gravel(k, pool, t);
      touches.add(k, car_collider_at(k.path, t));
    }
    parallel_for(pool, k.positions.size(), [&](uint64_t a, uint64_t b) { gravel_stone_spin(k, a, b); });
    const float now = static_cast<float>(f + 1) / 60.0f;
    if (std::fabs(now - report_times[next]) < 1e-4f) {
      report(k, now, touches);
      touches = Touches{};
      ++next;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<float> shares;
  for (int i = 1; i < argc; ++i) shares.push_back(std::strtof(argv[i], nullptr));
  if (shares.empty()) shares = {1.0f, 0.25f, 0.05f};
  const WorkerPlan plan = plan_pool_workers();
  auto pool = start_pool(plan.size(), plan);
  const WagenTeil& body = fixture::world().car.teile[0];
  std::printf("gravel round the car; load average before: %s\n", load_average().c_str());
  std::printf(
      "columns: time; car speed; path distance past the trap edge; yaw; stones within 3 m above the box's\n"
      "middle height (%.2f m), of those the ones riding with the car (less than 1 m/s from its velocity),\n"
      "above its top (%.2f m), and of those over the box's footprint;\n"
      "highest stone near the car (car frame) and anywhere (above the trap's base); highest stone within 1 m\n"
      "in front of the leading face; stones moving faster than 5 cm/s; per step since the last line: stones\n"
      "whose prediction lay in the box (mean, max) and stones within 1 cm of it after the step (mean, max);\n"
      "stones whose centre lies in the bounding box of the drawn body (%.3f..%.3f, %.3f..%.3f, %.3f..%.3f),\n"
      "0.11 m or more above the car's floor plane\n",
      static_cast<double>(BOX_MIDDLE), static_cast<double>(BOX_TOP), static_cast<double>(body.kasten_min.x),
      static_cast<double>(body.kasten_max.x), static_cast<double>(body.kasten_min.y),
      static_cast<double>(body.kasten_max.y), static_cast<double>(body.kasten_min.z),
      static_cast<double>(body.kasten_max.z));
  for (float share : shares) run_share(share, *pool);
  std::printf("\nload average after: %s\n", load_average().c_str());
  return 0;
}
