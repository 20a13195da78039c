#include "szenen/physik/gitter.h"

namespace quorvalen {
namespace {

// Wrapping addition of a small step, without signed overflow.
int32_t step_by(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

}  // namespace

void grid_resize(Gitter& grid, uint64_t n, bool keep_cell_codes) {
  grid.keys.resize(n);
  grid.values.resize(n);
  grid.cell_codes.resize(keep_cell_codes ? n : 0);
  grid.sorted_codes.resize(n);
}

void grid_reserve(Gitter& grid, uint64_t n, bool keep_cell_codes) {
  grid.keys.reserve(n);
  grid.values.reserve(n);
  if (keep_cell_codes) grid.cell_codes.reserve(n);
  grid.sorted_codes.reserve(n);
  grid.scratch.keys.reserve(n);
  grid.scratch.values.reserve(n);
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
  // Written whether occupied or not, kept by counting only occupied ones: no branch to mispredict.
  out.count = 0;
  for (k = 0; k < 27; ++k) {
    const GridSlot& slot = slots[keys[k]];
    out.cells[out.count] = {slot.start, slot.end, cell_code(cells[k])};
    out.count += slot.stamp == step ? 1 : 0;
  }
}

}  // namespace quorvalen
