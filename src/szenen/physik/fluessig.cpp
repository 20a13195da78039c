/*
 * Runs the spray as a particle fluid whose droplet array fills over time. Each bottle owns every
 * third index, and step_fluid births droplets in layers up to a target count that grows after
 * scene time 0.35. Each tick predicts positions, bins the alive droplets in the shared grid, then
 * runs a density pass and a relaxation pass in cell order. The relaxation pass writes into
 * relaxed, and collisions with ground, boxes and the car height field apply there. A final pass
 * copies positions back and derives velocities from the tick's displacement. create_fluid_state
 * builds the colliders, the car height field and the spray pattern once.
 */
#include "szenen/physik/fluessig.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "bench/workload_hash.h"

namespace quorvalen {
namespace {

constexpr float H = 0.012f;  // interaction radius and cell size
// H squared (0.012² = 1.44e-4), compared against squared distances so no square root is needed for
// the cutoff test.
constexpr float H2 = 1.44e-4f;
constexpr float CELL = 0.03f;  // car height field
constexpr float BOX_MARGIN = 0.003f;
constexpr float GROUND = 0.003f;
constexpr uint64_t FULL_DROPLETS = 800'000;
constexpr size_t PATTERN_POINTS = 4096;

// The podium blocks and back wall are placed relative to p. The stand and barrier boxes use fixed
// world coordinates.
std::array<Box, 9> podium_colliders(Vec3 p) {
  return {{
      {{p.x - 7, p.y - 0.5f, p.z - 3.5f}, {p.x + 7, p.y, p.z + 3}},             // podium slab
      {{p.x - 1.2f, p.y, p.z - 1.2f}, {p.x + 1.2f, p.y + 1.2f, p.z + 1.2f}},    // first place
      {{p.x - 3.8f, p.y, p.z - 1.2f}, {p.x - 1.25f, p.y + 0.8f, p.z + 1.2f}},   // second place
      {{p.x + 1.25f, p.y, p.z - 1.2f}, {p.x + 3.8f, p.y + 0.55f, p.z + 1.2f}},  // third place
      {{p.x - 7, p.y, p.z + 2.6f}, {p.x + 7, p.y + 3.9f, p.z + 3}},             // back wall
      {{-150, 0, 26}, {151, 5, 42}},                                            // stand, lower
      {{-150, 5, 25}, {151, 9.5f, 42}},                                         // stand, upper
      {{-151, 9.5f, 24}, {152, 10, 42.5f}},                                     // stand, roof
      {{-200, 0, 8}, {200, 1.05f, 8.6f}},                                       // barrier
  }};
}

// Floors, then saturates through saturating_i32, so a huge quotient becomes a bounded index that
// the callers' range checks reject.
int64_t cell_index(float v) { return saturating_i32(std::floor(v)); }

CarHeightField car_height_field(const CarBodyMesh& body, Vec3 podium) {
  CarHeightField field;
  field.origin_x = body.box_min.x - 0.06f;
  field.origin_z = body.box_min.z - 0.06f;
  // The grid spans the body's box plus 0.06 m before it and a few spare cells after it, e.g. an x
  // span of 1.9 m gives ceil(1.96 ÷ 0.03) = 66, plus 3 = 69 columns.
  field.nx = saturating_u32(std::ceil((body.box_max.x - field.origin_x) / CELL)) + 3;
  field.nz = saturating_u32(std::ceil((body.box_max.z - field.origin_z) / CELL)) + 3;
  field.heights.assign(static_cast<size_t>(field.nx) * field.nz, 0.0f);
  field.placement = {podium.x + 0.5f, 0.0f, podium.z - 10.5f};
  const int64_t nx = field.nx, nz = field.nz;
  // Heights start at 0 and only ever rise, so each cell ends with the highest body point found
  // over it.
  auto raise = [&](int64_t i, int64_t k, float y) {
    float& h = field.heights[static_cast<size_t>(k * nx + i)];
    h = std::max(h, y);
  };
  // The vertex pass catches cells whose centre no triangle covers, such as under triangles smaller
  // than a 3 cm cell.
  for (const Vec3& v : body.vertices) {
    const int64_t i = cell_index((v.x - field.origin_x) / CELL);
    const int64_t k = cell_index((v.z - field.origin_z) / CELL);
    if (i >= 0 && i < nx && k >= 0 && k < nz) raise(i, k, v.y);
  }
  // Rasterises each triangle seen from above. A triple with an index past the vertices is skipped,
  // and a trailing partial triple never enters the loop.
  for (size_t t = 0; t + 2 < body.indices.size(); t += 3) {
    if (body.indices[t] >= body.vertices.size() || body.indices[t + 1] >= body.vertices.size() ||
        body.indices[t + 2] >= body.vertices.size()) {
      continue;
    }
    const Vec3 a = body.vertices[body.indices[t]];
    const Vec3 b = body.vertices[body.indices[t + 1]];
    const Vec3 c = body.vertices[body.indices[t + 2]];
    const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    // Twice the signed xz area. The negated test also rejects NaN, and edge-on triangles such as
    // vertical walls add height only through their vertices.
    if (!(std::fabs(area) >= 1e-9f)) continue;
    const int64_t i0 = std::max<int64_t>(cell_index((std::min({a.x, b.x, c.x}) - field.origin_x) / CELL), 0);
    const int64_t i1 = std::min<int64_t>(cell_index((std::max({a.x, b.x, c.x}) - field.origin_x) / CELL), nx - 1);
    const int64_t k0 = std::max<int64_t>(cell_index((std::min({a.z, b.z, c.z}) - field.origin_z) / CELL), 0);
    const int64_t k1 = std::min<int64_t>(cell_index((std::max({a.z, b.z, c.z}) - field.origin_z) / CELL), nz - 1);
    for (int64_t k = k0; k <= k1; ++k) {
      const float pz = (static_cast<float>(k) + 0.5f) * CELL + field.origin_z;
      for (int64_t i = i0; i <= i1; ++i) {
        const float px = (static_cast<float>(i) + 0.5f) * CELL + field.origin_x;
        // Dividing by the signed area makes all three weights non-negative for a cell centre
        // inside the triangle, whatever its winding, and they sum to 1, giving the plane's height
        // there.
        const float wa = ((b.x - px) * (c.z - pz) - (c.x - px) * (b.z - pz)) / area;
        const float wb = ((c.x - px) * (a.z - pz) - (a.x - px) * (c.z - pz)) / area;
        const float wc = ((a.x - px) * (b.z - pz) - (b.x - px) * (a.z - pz)) / area;
        if (wa >= 0.0f && wb >= 0.0f && wc >= 0.0f) raise(i, k, wa * a.y + wb * b.y + wc * c.y);
      }
    }
  }
  return field;
}

// The points of a hexagonal lattice nearest the origin, by distance and then by angle.
std::vector<std::array<float, 2>> spray_pattern() {
  struct Point {
    float x, y, length2, angle;
  };
  std::vector<Point> points;
  // 95 × 95 = 9,025 candidates, enough for the 4,096 kept. Each row shifts x by half a step and
  // rows lie √3/2 apart, so every point has six neighbours at distance 1.
  for (int r = -47; r <= 47; ++r) {
    for (int c = -47; c <= 47; ++c) {
      const float x = static_cast<float>(c) + 0.5f * static_cast<float>(r);
      const float y = 0.8660254f * static_cast<float>(r);
      points.push_back({x, y, x * x + y * y, std::atan2(y, x)});
    }
  }
  // Sorting by squared distance, then angle, gives a fixed order that starts at the origin and
  // grows outward ring by ring.
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.length2 != b.length2 ? a.length2 < b.length2 : a.angle < b.angle;
  });
  std::vector<std::array<float, 2>> pattern;
  for (size_t i = 0; i < PATTERN_POINTS; ++i) pattern.push_back({points[i].x, points[i].y});
  return pattern;
}

// The jitter hash of droplet i: a PCG output permutation of a linear sequence.
uint32_t droplet_hash(uint32_t i, bool first) {
  const uint32_t s = i * 939607539u + 91961967u;
  // The two streams differ only by this offset, so x and y jitter of one droplet are uncorrelated
  // hashes of the same index.
  const uint32_t x = first ? s - 747796405u : s;
  uint32_t w = ((x >> ((x >> 28) + 4)) ^ x) * 277803737u;
  return (w >> 22) ^ w;
}

// w · 2⁻³² lies in [0, 1), so the jitter lies in [−0.04, 0.04) lattice steps.
float jitter(uint32_t w) { return (static_cast<float>(w) * 0x1p-32f - 0.5f) * 0.08f; }

Vec3 normalised_or(Vec3 v, Vec3 fallback) {
  const float len = length(v);
  return len > 1e-12f ? v / len : fallback;
}

// Emits bottle b's share of the droplets alive..target−1 (every third index) in layers.
void emit(Fluessigkeit& state, uint32_t b, const Bottle& bottle, uint64_t target) {
  // The first index at or after alive that is congruent to b mod 3, e.g. alive = 10 gives 12 for
  // bottle 0 and 10 for bottle 1.
  const uint64_t first = state.alive + (b + 3 - state.alive % 3) % 3;
  if (first >= target) return;
  // Counts this bottle's indices first, first + 3, … below target: first 12 and target 20 give 3
  // (12, 15, 18).
  const uint64_t m = (target - first + 2) / 3;
  // One layer per 6 mm the jet travels in a tick, clamped to 1..m, e.g. 9.5 m/s gives 0.158 ÷
  // 0.006 ≈ 26 layers.
  const uint64_t layers = std::max<uint64_t>(std::min<uint64_t>(round_to_u64(bottle.speed / 60.0f / 0.006f), m), 1);
  const Vec3 d = bottle.direction;
  const float flat = std::sqrt(d.z * d.z + d.x * d.x);
  // e1 is horizontal and perpendicular to d, with the x axis taken when d is vertical. e2 = d × e1
  // completes the disc plane.
  const Vec3 e1 = flat >= 1e-12f ? Vec3{-d.z / flat, 0.0f, d.x / flat} : Vec3{1.0f, 0.0f, 0.0f};
  const Vec3 e2 = normalised_or(cross(d, e1), Vec3{0.0f, 1.0f, 0.0f});
  uint64_t index = first;
  for (uint64_t j = 0; j < layers; ++j) {
    // Splits m droplets evenly over the layers, the first m % layers getting one more: m = 100
    // over 26 layers gives 22 layers of 4 and 4 of 3.
    const uint64_t count = m / layers + (j < m % layers ? 1 : 0);
    // The per-bottle counter persists across ticks, so each new layer turns the disc pattern by a
    // further fixed angle and pulses the speed slightly.
    const uint32_t c = state.emitter_counters[b]++;
    const float angle = static_cast<float>(c) * 2.3999629f;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    // Layer centres sit at (j + 0.5) ÷ layers of one tick's travel along d, so a tick's births
    // fill the segment the jet covered.
    const Vec3 centre =
        bottle.mouth + d * ((bottle.speed / 60.0f) * (static_cast<float>(j) + 0.5f) / static_cast<float>(layers));
    const float speed = bottle.speed * (1.0f + 0.006f * std::sin(0.61f * static_cast<float>(c)));
    const auto& last = state.spray_pattern[std::min<uint64_t>(count - 1, PATTERN_POINTS - 1)];
    // Scaling by the radius of the outermost pattern point used gives that outer ring a sideways
    // speed of 0.004 × speed, with inner points proportionally less.
    const float spread = speed * 0.004f / std::max(std::sqrt(last[0] * last[0] + last[1] * last[1]), 1.0f);
    // index steps by 3 to stay within this bottle's residue class. Every slot in [first, target)
    // of that class gets written.
    for (uint64_t q = 0; q < count; ++q, index += 3) {
      const auto& g = state.spray_pattern[std::min<uint64_t>(q, PATTERN_POINTS - 1)];
      const uint32_t i = static_cast<uint32_t>(index);
      const float x = ca * g[0] - sa * g[1] + jitter(droplet_hash(i, true));
      const float y = sa * g[0] + ca * g[1] + jitter(droplet_hash(i, false));
      const Vec3 o = x * e1 + y * e2;
      const Vec3 p = centre + 0.006f * o;
      const Vec3 v = d * speed + spread * o;
      Tropfen& t = state.droplets[index];
      // The whole record is reset, so density and pressures from an earlier use are cleared, and
      // the start position equals the birth position.
      t = Tropfen{};
      t.x = t.start_x = p.x;
      t.y = t.start_y = p.y;
      t.z = t.start_z = p.z;
      t.vx = v.x;
      t.vy = v.y;
      t.vz = v.z;
    }
  }
}

// Calls visit(position k, droplet i, neighbours) over sorted positions [first, last), computing
// the 27-cell neighbour list once per run of equal cell codes.
template <class Visit>
void for_each_sorted(const Gitter& grid, uint64_t first, uint64_t last, Visit&& visit) {
  NeighbourList list;
  uint64_t listed = 0;
  bool have = false;
  for (uint64_t k = first; k < last; ++k) {
    const uint64_t code = grid.sorted_codes[k];
    // The list is rebuilt whenever the code changes, including between cells that share a key and
    // interleave in the sorted order.
    if (!have || code != listed) {
      grid_cell_range(code, grid.slots, grid.step, list);
      listed = code;
      have = true;
    }
    // values[k] is the droplet at sorted position k, so the work walks droplets cell by cell and
    // reuses the fetched neighbour cells.
    visit(grid.values[k], list);
  }
}

// Moves a droplet strictly inside a box (enlarged by the margin) onto its nearest face.
void leave_box(const Box& box, Vec3& p, Vec3 start) {
  const Vec3 lo{box.min.x - BOX_MARGIN, box.min.y - BOX_MARGIN, box.min.z - BOX_MARGIN};
  const Vec3 hi{box.max.x + BOX_MARGIN, box.max.y + BOX_MARGIN, box.max.z + BOX_MARGIN};
  // Only points strictly inside the enlarged box move. A point exactly on a face stays put.
  if (!(p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z)) return;
  const float gaps[6] = {p.x - lo.x, hi.x - p.x, p.y - lo.y, hi.y - p.y, p.z - lo.z, hi.z - p.z};
  // On equal gaps the lower face index wins.
  int face = 0;
  for (int f = 1; f < 6; ++f) {
    if (gaps[f] < gaps[face]) face = f;
  }
  switch (face) {
    case 0: p.x = lo.x; break;
    case 1: p.x = hi.x; break;
    case 2: p.y = lo.y; break;
    // Landing on a top face also keeps only 60% of the tick's horizontal motion, e.g. a 10 mm
    // slide becomes 6 mm.
    case 3:
      p.y = hi.y;
      p.x = start.x + 0.6f * (p.x - start.x);
      p.z = start.z + 0.6f * (p.z - start.z);
      break;
    case 4: p.z = lo.z; break;
    default: p.z = hi.z; break;
  }
}

void collide_with_car(const CarHeightField& field, Vec3& p, Vec3 start) {
  const float a = p.x - field.placement.x;
  const float b = p.z - field.placement.z;
  // Rotates the offset from placement into the field's frame with the stored sine and cosine, then
  // converts it to a column and row.
  const int64_t column = cell_index((a * field.sine - b * field.cosine - field.origin_x) / CELL);
  const int64_t row = cell_index((b * field.sine + a * field.cosine - field.origin_z) / CELL);
  if (column < 0 || column >= field.nx || row < 0 || row >= field.nz) return;
  const float h = field.heights[static_cast<size_t>(row * field.nx + column)] + field.height_offset;
  // Only a positive surface height counts, and only for a droplet below it plus GROUND.
  if (!(h > 0.0f && p.y < h + GROUND)) return;
  // A droplet that started no more than 3 cm below the surface lands on top and keeps 70% of its
  // horizontal motion. One starting lower has hit a side, so it returns to its start x and z and
  // keeps its new y.
  if (start.y >= h + GROUND - 0.03f) {
    p.y = h + GROUND;
    p.x = start.x + 0.7f * (p.x - start.x);
    p.z = start.z + 0.7f * (p.z - start.z);
  } else {
    p.x = start.x;
    p.z = start.z;
  }
}

}  // namespace

CarBodyMesh car_body_of(const WagenModell& car) {
  CarBodyMesh body;
  // A model without parts yields an empty mesh.
  if (car.teile.empty()) return body;
  const WagenTeil& part = car.teile[wagen_teil::AUFBAU];
  body.box_min = part.kasten_min;
  body.box_max = part.kasten_max;
  // Both copies stop at the part's count or at the end of the shared array, whichever comes first.
  for (uint32_t i = 0; i < part.ecken && part.erste_ecke + i < car.ecken.size(); ++i) {
    body.vertices.push_back(car.ecken[part.erste_ecke + i].ort);
  }
  for (uint32_t i = 0; i < part.indizes && part.erster_index + i < car.indizes.size(); ++i) {
    body.indices.push_back(car.indizes[part.erster_index + i]);
  }
  return body;
}

Fluessigkeit create_fluid_state(Vec3 podium, float share, const CarBodyMesh& body, BottleSource bottles) {
  Fluessigkeit state;
  // e.g. share 0.25 gives 200,000 droplets, and share 0.001 gives 800, raised to 1,000.
  const uint64_t n = std::max<uint64_t>(1000, round_to_u64(static_cast<float>(FULL_DROPLETS) * share));
  state.droplets.assign(n, Tropfen{});
  state.relaxed.resize(n);
  // Reserving for all N droplets lets the per-tick resize follow the growing alive count without
  // reallocating.
  grid_reserve(state.grid, n, /*keep_cell_codes=*/false);
  state.colliders = podium_colliders(podium);
  state.car = car_height_field(body, podium);
  state.spray_pattern = spray_pattern();
  state.podium = podium;
  state.bottles = std::move(bottles);
  return state;
}

void step_fluid(Fluessigkeit& state, Arbeiter& pool) {
  // k is the tick being computed, and scene time s = k ÷ 60 is what the bottles and the birth
  // curve see.
  const uint64_t k = state.tick + 1;
  const float s = static_cast<float>(k) / 60.0f;
  const uint64_t n = state.droplets.size();
  uint64_t target = state.alive;
  // After s = 0.35, f falls linearly from 1 to 0 by s = 3.0, and the target n(1 − f²) eases out:
  // halfway, at s = 1.675, 75% of the droplets are born.
  if (s > 0.35f) {
    const float f = 1.0f - std::min((s - 0.35f) / 2.65f, 1.0f);
    target = std::min<uint64_t>(saturating_u64(static_cast<float>(n) * (1.0f - f * f)), n);
  }
  if (state.alive < target) {
    // The bottle source is called only on ticks with births, and all three bottles fill their
    // residues of [alive, target).
    const Bottles bottles = state.bottles(k);
    for (uint32_t b = 0; b < 3; ++b) emit(state, b, bottles[b], target);
    state.alive = target;
  }
  // Before the first births there is nothing to simulate, but the tick still advances.
  if (state.alive == 0) {
    state.tick = k;
    return;
  }

  const uint64_t alive = state.alive;
  Gitter& grid = state.grid;
  Tropfen* const drops = state.droplets.data();
  Vec4* const relaxed = state.relaxed.data();
  // A new stamp before the ranges pass makes every slot written in earlier ticks fail the stamp
  // test, so the 2^20 table needs no clearing.
  grid.step += 1;
  grid_resize(grid, alive, /*keep_cell_codes=*/false);

  parallel_for(pool, alive, [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) {
      Tropfen& t = drops[i];
      // The start of tick position feeds the velocity update and the collision responses.
      t.start_x = t.x;
      t.start_y = t.y;
      t.start_z = t.z;
      // Gravity for one tick: 9.81 m/s² × 1/60 s ≈ 0.1635 m/s.
      t.vy -= 0.16350001f;
      t.x += t.vx / 60.0f;
      t.y += t.vy / 60.0f;
      t.z += t.vz / 60.0f;
      grid_key_pass(grid, i, {t.x, t.y, t.z}, H);
    }
  });
  // The fluid keeps no cell code per droplet: the ranges pass hashes the droplet's cell again.
  grid_sort_and_ranges(grid, pool, [drops](uint32_t i) {
    return cell_code(cell_of({drops[i].x, drops[i].y, drops[i].z}, H));
  });

  // Each droplet writes only its own densities and pressures and reads only neighbours' positions,
  // which this pass leaves unchanged, so ranges can run in parallel.
  parallel_for(pool, alive, [&](uint64_t first, uint64_t last) {
    for_each_sorted(grid, first, last, [&](uint32_t i, const NeighbourList& list) {
      Tropfen& own = drops[i];
      float density = 0.0f;
      float near = 0.0f;
      grid_for_each_neighbour(grid, list, i, [&](uint32_t j) {
        const Tropfen& other = drops[j];
        const float dx = other.x - own.x, dy = other.y - own.y, dz = other.z - own.z;
        const float r2 = dx * dx + dy * dy + dz * dz;
        // The negated test also rejects NaN distances.
        if (!(r2 < H2)) return;
        // q falls from 1 at contact to 0 at H. Density sums q² and near density sums q³.
        const float q = 1.0f - std::sqrt(r2) / H;
        density += q * q;
        near += q * q * q;
      });
      own.density = density;
      own.near_density = near;
      // Below a density of 2.6 the pressure turns negative and draws neighbours in. Near pressure
      // is never negative and only pushes apart.
      own.pressure = 7.7142859f * (density - 2.6f);
      own.near_pressure = 25.7142868f * near;
    });
  });

  // Moves go into relaxed, not the droplets, so every droplet sees its neighbours' predicted
  // positions rather than partly relaxed ones.
  parallel_for(pool, alive, [&](uint64_t first, uint64_t last) {
    for_each_sorted(grid, first, last, [&](uint32_t i, const NeighbourList& list) {
      const Tropfen& own = drops[i];
      Vec3 p{own.x, own.y, own.z};
      grid_for_each_neighbour(grid, list, i, [&](uint32_t j) {
        const Tropfen& other = drops[j];
        const Vec3 d{other.x - own.x, other.y - own.y, other.z - own.z};
        const float r2 = dot(d, d);
        // Coincident droplets are skipped because they have no direction to push along.
        if (!(r2 > 1e-12f && r2 < H2)) return;
        const float r = std::sqrt(r2);
        const float q = 1.0f - r / H;
        // 1/3600 is the squared tick length that turns pressure into displacement, 0.5 gives each
        // droplet of a pair half, and ÷ r makes d a unit direction.
        const float push =
            (0.5f * (own.near_pressure + other.near_pressure) * (q * q) + 0.5f * (own.pressure + other.pressure) * q) *
            (1.0f / 3600.0f) * 0.5f / r;
        p = p - push * d;
      });
      const Vec3 start{own.start_x, own.start_y, own.start_z};
      // Ground, then boxes, then car: each later test sees the earlier corrections.
      if (p.y < GROUND) {
        p.y = GROUND;
        p.x = start.x + 0.6f * (p.x - start.x);
        p.z = start.z + 0.6f * (p.z - start.z);
      }
      for (const Box& box : state.colliders) leave_box(box, p, start);
      collide_with_car(state.car, p, start);
      relaxed[i] = {p.x, p.y, p.z, 0.0f};
    });
  });

  // Runs only after every relaxed position exists, since the relaxation pass reads droplet
  // positions.
  parallel_for(pool, alive, [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) {
      Tropfen& t = drops[i];
      const Vec4 p = relaxed[i];
      t.x = p.x;
      t.y = p.y;
      t.z = p.z;
      // Velocity is the tick's total displacement × 60, so collision corrections and pressure
      // pushes become velocity changes.
      const Vec3 v{(t.x - t.start_x) * 60.0f, (t.y - t.start_y) * 60.0f, (t.z - t.start_z) * 60.0f};
      const Vec3 capped = capped_at_20(v, dot(v, v));
      t.vx = capped.x;
      t.vy = capped.y;
      t.vz = capped.z;
    }
  });
  state.tick = k;
}

uint64_t fluid_checksum(const Fluessigkeit& state) {
  // Only born droplets are hashed, so the result depends on alive as well as on their state.
  uint64_t hash = FNV1A_64_OFFSET;
  for (uint64_t i = 0; i < state.alive; ++i) {
    const char* record = reinterpret_cast<const char*>(&state.droplets[i]);
    // Bytes 0–11 are x, y, z and bytes 32–43 are vx, vy, vz of the 64-byte record.
    hash = fnv1a_64(std::string_view(record, 12), hash);
    hash = fnv1a_64(std::string_view(record + 32, 12), hash);
  }
  return hash;
}

}  // namespace quorvalen
