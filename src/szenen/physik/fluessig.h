// The fluid solver: the champagne spray of the podium, up to 800,000 droplets from three
// bottles, simulated as a particle fluid by double density relaxation. Each tick of 1/60 s
// predicts positions, computes each droplet's density and near density from its neighbours
// within h = 0.012 m, moves neighbours apart in one Jacobi pass, collides droplets with boxes,
// the ground and a height field of the parked car, and derives velocities from the change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "szenen/physik/gitter.h"
#include "szenen/physik/pool.h"
#include "szenen/physik/vektor.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

inline constexpr uint64_t FLUID_MEASURED_TICKS = 359;

// One droplet, one cache line: a neighbour's position and pressures come with one fetch.
struct alignas(64) Tropfen {
  float x, y, z;  // position (the predicted one during a tick)
  float density;
  float start_x, start_y, start_z;  // position at the start of the tick
  float near_density;
  float vx, vy, vz;
  float pressure;
  float near_pressure;
  float unused[3];
};
static_assert(sizeof(Tropfen) == 64);

struct Box {
  Vec3 min;
  Vec3 max;
};

// Heights of the parked car's body on a 3 cm grid, placed beside the podium.
struct CarHeightField {
  std::vector<float> heights;  // row-major, nx per row
  uint32_t nx = 0;
  uint32_t nz = 0;
  float origin_x = 0;  // the body's smallest x and z minus 0.06
  float origin_z = 0;
  Vec3 placement;  // where the field's frame sits in the world
  float cosine = 1.0f;
  float sine = -4.37114e-8f;
  float height_offset = 0;
};

// The car body the fluid collides with: part-local vertex positions, triangle indices relative
// to those vertices, and the part's box.
struct CarBodyMesh {
  Vec3 box_min;
  Vec3 box_max;
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};

// Where one bottle sprays at a tick.
struct Bottle {
  Vec3 direction;  // unit
  Vec3 mouth;
  float speed = 0;  // m/s
};
using Bottles = std::array<Bottle, 3>;
// The three bottles at tick k (scene time k ÷ 60).
using BottleSource = std::function<Bottles(uint64_t tick)>;

struct Fluessigkeit {
  std::array<Box, 9> colliders;
  CarHeightField car;
  std::vector<Tropfen> droplets;  // capacity N; the first `alive` are born
  uint64_t alive = 0;
  std::vector<Vec4> relaxed;
  Gitter grid;
  std::vector<std::array<float, 2>> spray_pattern;  // 4,096 lattice points, nearest first
  uint64_t tick = 0;
  Vec3 podium;
  std::array<uint32_t, 3> emitter_counters{};
  BottleSource bottles;
};

// The car's body part: its vertices relative to its pivot, its indices and its box.
CarBodyMesh car_body_of(const WagenModell& car);

// N = max(1000, round(800,000 × share)) droplets, none born yet.
Fluessigkeit create_fluid_state(Vec3 podium, float share, const CarBodyMesh& body, BottleSource bottles);

// One tick of 1/60 s.
void step_fluid(Fluessigkeit& state, Arbeiter& pool);

// FNV-1a 64 over each born droplet's position and then velocity (bytes 0-11 and 32-43).
uint64_t fluid_checksum(const Fluessigkeit& state);

}  // namespace quorvalen
