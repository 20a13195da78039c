// The gravel solver: stones lying in the trap beside the track, pushed around by the sliding
// car. Position based: each step of 1/120 s predicts positions, resolves contacts (stones,
// floor, walls, the car's wheels and body) by moving positions, and derives velocities from the
// change. Every contact pass reads the step's predicted positions and writes a separate
// array, so the result does not depend on the number of threads or the order of chunks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"
#include "szenen/physik/gitter.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/physik/pool.h"
#include "szenen/physik/vektor.h"
#include "szenen/strecke/strecke.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

inline constexpr uint64_t GRAVEL_WARMUP_FRAMES = 40;
inline constexpr uint64_t GRAVEL_MEASURED_FRAMES = 389;

struct Kies {
  TrapRecord trap;
  SlidePath path;
  std::array<Vec3, 4> wheel_anchors;  // in the car's frame
  float wheel_radius = 0;
  // One entry per stone, index order fixed at creation.
  std::vector<Vec4> positions;   // x, y, z, radius: the state of record
  std::vector<Vec4> velocities;  // vx, vy, vz, 0
  std::vector<Vec4> predicted;
  std::vector<Vec4> solved;
  std::vector<Vec4> drawn;      // the position the stone's rotation was last rolled to
  std::vector<Vec4> rotations;  // unit quaternions x, y, z, w
  Gitter grid;
  float cell_size = 0;
};

// The stone bed of a trap, with `share` (at least 0.05) of the full stone count; the wheel
// anchors and radius come from the car model, the locator from the track.
Kies create_gravel_state(const TrapRecord& trap, const TrackLocator& locate, float share,
                         const std::array<Vec3, 4>& wheel_anchors, float wheel_radius);

// The bed of the track's trap, pushed by the car's wheels 1 to 4 (their pivots, and part 1's
// radius); an error when the car has no four wheels.
Ergebnis<Kies> create_gravel_state(const TrackLayout& track, const WagenModell& car, float share);

// One step of 1/120 s ending at scene time t.
void step_gravel(Kies& state, Arbeiter& pool, float t);

// The draw kernel over stones [start, end): rolls each stone's rotation by its horizontal
// movement since its drawn position, then sets the drawn position to the position.
void gravel_stone_spin(Kies& state, uint64_t start, uint64_t end);

// Frame `frame` of 1/60 s: steps ending at frame/60 + 1/120 and frame/60 + 1/60, then, with
// `spin`, the draw kernel over all stones. Warm-up frames are −40..−1 without the spin.
void step_gravel_frame(Kies& state, Arbeiter& pool, int64_t frame, bool spin);

// The drawn positions become the positions (after the warm-up: its movement turns no stone).
void reset_gravel_roll(Kies& state);

// FNV-1a 64 over each stone's position record followed by its velocity record.
uint64_t gravel_checksum(const Kies& state);

}  // namespace quorvalen
