/*
 * Checks the spatial hash grid: how a point maps to a cell, how a cell packs into a 64-bit code
 * and a slot key, and how a built grid answers neighbour queries. The helpers build a grid in the
 * order the grid code needs: bump the step, resize, key every point, then sort and compute ranges
 * on a worker pool. They query a point's neighbours through grid_cell_range and
 * grid_for_each_neighbour. The tests show that only the surrounding cells count, that cells
 * sharing a slot key are told apart by their code, and that slots stamped in an earlier step read
 * as empty.
 */
#include "szenen/physik/gitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace quorvalen {
namespace {

// The cell is the floor of coordinate over size, so -0.001 / 0.012 gives -1 and 0.0119 stays in
// cell 0. NaN and infinity fall into cell 0, and huge finite values clamp to the int32 limits.
TEST(HashGrid, CellCoordinates) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float coordinate, size;
    int32_t cell;
  } cases[] = {
      {-0.001f, 0.012f, -1}, {0.0f, 0.012f, 0},           {0.0119f, 0.012f, 0},
      {0.012f, 0.012f, 1},   {-0.024f, 0.012f, -2},       {NAN, 0.012f, 0},
      {inf, 0.012f, 0},      {1e30f, 0.012f, 2147483647}, {-1e30f, 0.012f, -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_of({c.coordinate, 0, 0}, c.size).x, c.cell) << c.coordinate;
}

TEST(HashGrid, CellCodesRoundTripAndKeysStayBelow2To20) {
  for (CellCoords c : {CellCoords{0, 0, 0}, CellCoords{-1, 5, -7}, CellCoords{1048575, -1048576, 3}}) {
    const uint64_t code = cell_code(c);
    const CellCoords back = cell_from_code(code);
    EXPECT_EQ(back.x, c.x);
    EXPECT_EQ(back.y, c.y);
    EXPECT_EQ(back.z, c.z);
    EXPECT_LT(grid_key(c), GRID_SLOTS);
  }
  // Each coordinate is biased before packing, so the zero cell sets one bit in each of the three
  // fields, at 20, 41 and 62.
  EXPECT_EQ(cell_code({0, 0, 0}), (uint64_t{1} << 20) | (uint64_t{1} << 41) | (uint64_t{1} << 62));
}

// Two distinct cells with the same key, found by search.
std::pair<CellCoords, CellCoords> colliding_cells() {
  // Scans the x-z plane at y = 0 and returns the first cell whose key was already taken by
  // another.
  std::map<uint32_t, CellCoords> seen;
  for (int32_t x = 0; x < 4096; ++x) {
    for (int32_t z = 0; z < 4096; ++z) {
      const CellCoords c{x, 0, z};
      auto [it, inserted] = seen.emplace(grid_key(c), c);
      if (!inserted) return {it->second, c};
    }
  }
  ADD_FAILURE() << "no colliding cells";
  return {};
}

void build(Gitter& grid, const std::vector<Vec3>& points, float size, Arbeiter& pool) {
  // The step must grow before keys are written: slots still stamped with an older step then read
  // as empty.
  grid.step += 1;
  grid_resize(grid, points.size());
  for (uint64_t i = 0; i < points.size(); ++i) grid_key_pass(grid, i, points[i], size);
  grid_sort_and_ranges(grid, pool);
}

std::vector<uint32_t> neighbours_of(const Gitter& grid, uint32_t p) {
  NeighbourList list;
  grid_cell_range(grid.cell_codes[p], grid.slots, grid.step, list);
  std::vector<uint32_t> found;
  grid_for_each_neighbour(grid, list, p, [&](uint32_t q) { found.push_back(q); });
  // Sorted so the comparisons do not depend on the order in which slots are visited; the probe
  // itself is never reported.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(HashGrid, NeighboursComeFromThe27CellsOnly) {
  auto pool = start_pool(3, {});
  const float s = 1.0f;
  // 0: the probe; 1, 2: in neighbour cells; 3: two cells away; 4: same cell; 5: corner neighbour.
  std::vector<Vec3> points{{10.5f, 0.5f, 10.5f}, {11.5f, 0.5f, 10.5f}, {9.2f, -0.5f, 10.5f},
                           {12.5f, 0.5f, 10.5f}, {10.1f, 0.9f, 10.9f}, {11.9f, 1.9f, 11.9f}};
  auto grid = std::make_unique<Gitter>();
  build(*grid, points, s, *pool);
  // The probe sits in cell (10, 0, 10); point 3 in (12, 0, 10) is two cells away and left out, yet
  // it still sees 1 in (11, 0, 10) and 5 in (11, 1, 11).
  EXPECT_EQ(neighbours_of(*grid, 0), (std::vector<uint32_t>{1, 2, 4, 5}));
  EXPECT_EQ(neighbours_of(*grid, 3), (std::vector<uint32_t>{1, 5}));
}

TEST(HashGrid, CellsSharingAKeyAreToldApart) {
  auto pool = start_pool(2, {});
  auto [a, b] = colliding_cells();
  ASSERT_EQ(grid_key(a), grid_key(b));
  auto centre = [](CellCoords c) { return Vec3{c.x + 0.5f, c.y + 0.5f, c.z + 0.5f}; };
  std::vector<Vec3> points{centre(a), centre(b), centre(a), centre(b)};
  auto grid = std::make_unique<Gitter>();
  build(*grid, points, 1.0f, *pool);
  // Points 0 and 2 share cell a, and 1 and 3 share cell b: the shared key must not make a and b
  // neighbours.
  EXPECT_EQ(neighbours_of(*grid, 0), (std::vector<uint32_t>{2}));
  EXPECT_EQ(neighbours_of(*grid, 1), (std::vector<uint32_t>{3}));
}

TEST(HashGrid, SlotsOfEarlierStepsCountAsEmpty) {
  auto pool = start_pool(2, {});
  auto grid = std::make_unique<Gitter>();
  EXPECT_EQ(grid->slots[0].stamp, EMPTY_STAMP);
  build(*grid, {{0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}}, 1.0f, *pool);
  EXPECT_EQ(grid->step, 1u);
  EXPECT_EQ(neighbours_of(*grid, 0), (std::vector<uint32_t>{1}));
  // Next step the second point has moved far away: its old cell must not be found again.
  build(*grid, {{0.5f, 0.5f, 0.5f}, {100.5f, 0.5f, 0.5f}}, 1.0f, *pool);
  EXPECT_EQ(neighbours_of(*grid, 0), std::vector<uint32_t>{});
  NeighbourList list;
  grid_cell_range(cell_code({1, 0, 0}), grid->slots, grid->step, list);
  // Cell (1, 0, 0) still holds the stamp of step 1, so the range lists only the probe's own cell.
  EXPECT_EQ(list.count, 1u);  // only the probe's own cell
}

}  // namespace
}  // namespace quorvalen
