#include "szenen/physik/gitter.h"

#include <cmath>

namespace quorvalen {
namespace {

constexpr int64_t BIAS = int64_t{1} << 20;
constexpr uint64_t FIELD = (uint64_t{1} << 21) - 1;

int32_t cell_coordinate(float coordinate, float cell_size) {
  const float q = std::floor(coordinate / cell_size);
  if (!std::isfinite(q)) return 0;
  return saturating_i32(q);
}

uint64_t biased(int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v) + BIAS) & FIELD; }
int32_t unbiased(uint64_t field) { return static_cast<int32_t>(static_cast<int64_t>(field & FIELD) - BIAS); }

// Wrapping addition of a small step, without signed overflow.
int32_t step_by(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

}  // namespace

CellCoords cell_of(Vec3 p, float cell_size) {
  return {cell_coordinate(p.x, cell_size), cell_coordinate(p.y, cell_size), cell_coordinate(p.z, cell_size)};
}

uint64_t cell_code(CellCoords c) { return biased(c.x) | biased(c.y) << 21 | biased(c.z) << 42; }

CellCoords cell_from_code(uint64_t code) { return {unbiased(code), unbiased(code >> 21), unbiased(code >> 42)}; }

uint32_t grid_key(CellCoords c) {
  uint32_t h = static_cast<uint32_t>(c.x) * 73856093u ^ static_cast<uint32_t>(c.y) * 19349663u ^
               static_cast<uint32_t>(c.z) * 83492791u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  return (h & 0xFFFFFu) ^ (h >> 13);
}

void grid_resize(Gitter& grid, uint64_t n, bool keep_cell_codes) {
  grid.keys.resize(n);
  grid.values.resize(n);
  grid.cell_codes.resize(keep_cell_codes ? n : 0);
  grid.sorted_codes.resize(n);
}

void grid_cell_range(uint64_t code, const std::vector<GridSlot>& slots, uint32_t step, NeighbourList& out) {
  const CellCoords c = cell_from_code(code);
  // The 27 slots lie scattered over a 12 MB table: ask for all of them before reading any, so
  // their cache misses overlap.
  CellCoords cells[27];
  uint32_t keys[27];
  int k = 0;
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx, ++k) {
        cells[k] = {step_by(c.x, dx), step_by(c.y, dy), step_by(c.z, dz)};
        keys[k] = grid_key(cells[k]);
        __builtin_prefetch(&slots[keys[k]]);
      }
    }
  }
  out.count = 0;
  for (k = 0; k < 27; ++k) {
    const GridSlot& slot = slots[keys[k]];
    if (slot.stamp == step) out.cells[out.count++] = {slot.start, slot.end, cell_code(cells[k])};
  }
}

}  // namespace quorvalen
