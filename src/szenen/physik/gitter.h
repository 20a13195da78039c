// The spatial hash grid both solvers find neighbours through: particles are binned into cubic
// cells, each cell hashed to a 20-bit key, the (key, particle) pairs radix-sorted, and a table
// of 2^20 slots records where each key's run lies in the sorted list. The table is never
// cleared: a slot counts only when its stamp is this step's number. Cells that share a key are
// told apart by their cell code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "szenen/physik/pool.h"
#include "szenen/physik/sort.h"
#include "szenen/physik/vektor.h"

namespace quorvalen {

inline constexpr uint32_t GRID_SLOTS = 1u << 20;
inline constexpr uint32_t EMPTY_STAMP = 0xFFFFFFFFu;

struct CellCoords {
  int32_t x = 0, y = 0, z = 0;
};

struct GridSlot {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t stamp = EMPTY_STAMP;
};

// One of the up to 27 occupied cells around a particle: its run in the sorted list.
struct NeighbourCell {
  uint32_t start;
  uint32_t end;
  uint64_t code;
};

struct NeighbourList {
  std::array<NeighbourCell, 27> cells;
  uint32_t count = 0;
};

// The grid of one solver: per-particle arrays, the slot table and the sort scratch.
struct Gitter {
  std::vector<uint32_t> keys;
  std::vector<uint32_t> values;
  std::vector<uint64_t> cell_codes;    // per particle, for a grid that keeps them
  std::vector<uint64_t> sorted_codes;  // per sorted position
  std::vector<GridSlot> slots = std::vector<GridSlot>(GRID_SLOTS);
  SortScratch scratch;
  uint32_t step = 0;  // stamps the slots written in this step; the first step is 1
};

namespace grid_detail {

inline constexpr int64_t BIAS = int64_t{1} << 20;
inline constexpr uint64_t FIELD = (uint64_t{1} << 21) - 1;

inline int32_t cell_coordinate(float coordinate, float cell_size) {
  const float q = std::floor(coordinate / cell_size);
  if (!std::isfinite(q)) return 0;
  return saturating_i32(q);
}

inline uint64_t biased(int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v) + BIAS) & FIELD; }
inline int32_t unbiased(uint64_t field) { return static_cast<int32_t>(static_cast<int64_t>(field & FIELD) - BIAS); }

}  // namespace grid_detail

// floor(coordinate ÷ cell size) per axis; a quotient that is not finite gives 0, one beyond
// the 32-bit range its end.
inline CellCoords cell_of(Vec3 p, float cell_size) {
  using grid_detail::cell_coordinate;
  return {cell_coordinate(p.x, cell_size), cell_coordinate(p.y, cell_size), cell_coordinate(p.z, cell_size)};
}

// The three coordinates biased by 2^20, 21 bits each: x in bits 0-20, y 21-41, z 42-62.
inline uint64_t cell_code(CellCoords c) {
  using grid_detail::biased;
  return biased(c.x) | biased(c.y) << 21 | biased(c.z) << 42;
}

inline CellCoords cell_from_code(uint64_t code) {
  using grid_detail::unbiased;
  return {unbiased(code), unbiased(code >> 21), unbiased(code >> 42)};
}

// The 20-bit hash key of a cell (all arithmetic on wrapping 32-bit words).
inline uint32_t grid_key(CellCoords c) {
  uint32_t h = static_cast<uint32_t>(c.x) * 73856093u ^ static_cast<uint32_t>(c.y) * 19349663u ^
               static_cast<uint32_t>(c.z) * 83492791u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  return (h & 0xFFFFFu) ^ (h >> 13);
}

// The key pass for particle i (called from a solver's integration kernel): its key and index,
// and its cell code when the grid keeps them.
inline void grid_key_pass(Gitter& grid, uint64_t i, Vec3 predicted, float cell_size) {
  const CellCoords c = cell_of(predicted, cell_size);
  if (!grid.cell_codes.empty()) grid.cell_codes[i] = cell_code(c);
  grid.keys[i] = grid_key(c);
  grid.values[i] = static_cast<uint32_t>(i);
}

// Sizes the per-particle arrays for n particles (the key pass then fills them). A grid without
// per-particle cell codes saves 8 bytes a particle; its cell ranges pass asks for each code.
void grid_resize(Gitter& grid, uint64_t n, bool keep_cell_codes = true);

// Room for up to n particles in every per-particle array and the sort scratch, so a grid that
// grows step by step never over-allocates by the vector's growth factor.
void grid_reserve(Gitter& grid, uint64_t n, bool keep_cell_codes = true);

// Sorts the pairs and records each key's run in the slot table (after the key pass);
// code_of(i) gives particle i's cell code.
template <class CodeOf>
void grid_sort_and_ranges(Gitter& grid, Arbeiter& pool, CodeOf&& code_of) {
  radix_sort_keys(grid.scratch, pool, grid.keys, grid.values);
  const uint64_t n = grid.keys.size();
  const uint32_t* keys = grid.keys.data();
  const uint32_t* values = grid.values.data();
  uint64_t* sorted = grid.sorted_codes.data();
  GridSlot* slots = grid.slots.data();
  const uint32_t step = grid.step;
  parallel_for(pool, n, [&](uint64_t first, uint64_t last) {
    for (uint64_t k = first; k < last; ++k) {
      sorted[k] = code_of(values[k]);
      const uint32_t key = keys[k];
      if (k == 0 || key != keys[k - 1]) {
        slots[key].start = static_cast<uint32_t>(k);
        slots[key].stamp = step;
      }
      if (k + 1 == n || keys[k + 1] != key) slots[key].end = static_cast<uint32_t>(k + 1);
    }
  });
}

// The same for a grid that keeps its particles' cell codes.
inline void grid_sort_and_ranges(Gitter& grid, Arbeiter& pool) {
  const uint64_t* codes = grid.cell_codes.data();
  grid_sort_and_ranges(grid, pool, [codes](uint32_t i) { return codes[i]; });
}

// The occupied cells among the 27 around `code` (z outermost, x innermost, −1..+1 each).
void grid_cell_range(uint64_t code, const std::vector<GridSlot>& slots, uint32_t step, NeighbourList& out);

// Calls visit(q) for every particle q ≠ p in the listed cells, in list and sorted order.
template <class Visit>
void grid_for_each_neighbour(const Gitter& grid, const NeighbourList& list, uint32_t p, Visit&& visit) {
  for (uint32_t c = 0; c < list.count; ++c) {
    const NeighbourCell& cell = list.cells[c];
    for (uint32_t j = cell.start; j < cell.end; ++j) {
      if (grid.sorted_codes[j] != cell.code) continue;
      const uint32_t q = grid.values[j];
      if (q != p) visit(q);
    }
  }
}

}  // namespace quorvalen
