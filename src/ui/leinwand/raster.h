// The outline rasteriser: lines deposit signed area into a grid of cells, and the running
// sum along a row is the coverage of each cell. A closed outline sums to 1 (or -1, by its
// winding) inside and to fractions along its edges.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvalen {

class Rasterisierer {
 public:
  // The grid covers the area [0, width] x [0, height]; every cell starts at zero. The buffer
  // is kept and reused when the new grid fits into it.
  void reset(std::uint32_t width, std::uint32_t height);

  // Adds the line from (x0, y0) to (x1, y1). Parts above, below or right of the grid are cut
  // off and parts left of it run along its left edge, so a shape that reaches beyond the
  // grid still covers its inside exactly. Infinite coordinates stand for very large ones.
  void add_line(float x0, float y0, float x1, float y1);

  // Calls f(column, row, coverage) for every cell with coverage above 0, row by row; the
  // coverage is min(|running sum|, 1).
  template <class F>
  void for_each_covered(F&& f) const {
    for (std::uint32_t row = 0; row < height_; ++row) {
      const float* cell = &cells_[static_cast<std::size_t>(row) * stride()];
      float sum = 0.0f;
      for (std::uint32_t col = 0; col < width_; ++col) {
        sum += cell[col];
        float coverage = sum < 0.0f ? -sum : sum;
        if (coverage > 1.0f) coverage = 1.0f;
        if (coverage > 0.0f) f(col, row, coverage);
      }
    }
  }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  // Two spare columns take what a line at the right edge deposits beside its cell.
  std::size_t stride() const { return static_cast<std::size_t>(width_) + 2; }
  void add_clipped_line(double x0, double y0, double x1, double y1);
  void add_inside_line(float x0, float y0, float x1, float y1);
  void deposit_row(std::uint32_t row, float xa, float xb, float height);
  void deposit_cell(float* row_cells, std::int64_t col, float p, float q, float height);

  std::vector<float> cells_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace quorvalen
