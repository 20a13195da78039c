#include "ui/leinwand/raster.h"

#include <algorithm>
#include <cmath>

#include "ui/leinwand/zahlen.h"

namespace quorvalen {

namespace {

// Stand-in for an infinite coordinate: far beyond any canvas, still exact to clip in double.
constexpr double FERN = 1e30;

double finite_or_far(float v) {
  if (std::isinf(v)) return v > 0 ? FERN : -FERN;
  return v;
}

}  // namespace

void Rasterisierer::reset(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  cells_.assign(stride() * height_, 0.0f);
}

void Rasterisierer::add_line(float x0, float y0, float x1, float y1) {
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  const bool inside = x0 >= 0.0f && x1 >= 0.0f && x0 <= w && x1 <= w && y0 >= 0.0f && y1 >= 0.0f && y0 <= h && y1 <= h;
  if (inside) {
    add_inside_line(x0, y0, x1, y1);
  } else {
    add_clipped_line(finite_or_far(x0), finite_or_far(y0), finite_or_far(x1), finite_or_far(y1));
  }
}

void Rasterisierer::add_clipped_line(double x0, double y0, double x1, double y1) {
  const double w = width_;
  const double h = height_;
  if (y0 == y1) return;
  // Rows outside the grid keep nothing of the line: cut it to 0 <= y <= h.
  if ((y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h)) return;
  auto x_at_y = [&](double y) { return x0 + (x1 - x0) * ((y - y0) / (y1 - y0)); };
  double ya = y0, xa = x0, yb = y1, xb = x1;
  if (ya < 0) xa = x_at_y(0), ya = 0;
  if (ya > h) xa = x_at_y(h), ya = h;
  if (yb < 0) xb = x_at_y(0), yb = 0;
  if (yb > h) xb = x_at_y(h), yb = h;
  // Split where the line crosses the left and right edges; what lies right of the grid adds
  // nothing to the cells inside, what lies left of it adds its full height at column 0.
  double cuts[4] = {0.0, 1.0, 1.0, 1.0};
  int n = 1;
  for (double edge : {0.0, w}) {
    if ((xa - edge) * (xb - edge) < 0) cuts[n++] = (edge - xa) / (xb - xa);
  }
  if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[n] = 1.0;
  for (int i = 0; i < n; ++i) {
    const double t0 = cuts[i], t1 = cuts[i + 1];
    if (t1 <= t0) continue;
    double px = xa + (xb - xa) * t0, py = ya + (yb - ya) * t0;
    double qx = xa + (xb - xa) * t1, qy = ya + (yb - ya) * t1;
    if (i + 1 == n) qx = xb, qy = yb;
    const double mid = (px + qx) * 0.5;
    if (mid >= w) continue;
    if (mid <= 0) px = qx = 0;
    px = std::clamp(px, 0.0, w);
    qx = std::clamp(qx, 0.0, w);
    add_inside_line(static_cast<float>(px), static_cast<float>(std::clamp(py, 0.0, h)), static_cast<float>(qx),
                    static_cast<float>(std::clamp(qy, 0.0, h)));
  }
}

void Rasterisierer::add_inside_line(float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  // Downward lines add, upward lines subtract.
  float direction = 1.0f;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    direction = -1.0f;
  }
  const float dxdy = (x1 - x0) / (y1 - y0);
  const std::uint32_t first = saturate_u32(std::floor(y0));
  const std::uint32_t end = std::min(saturate_u32(std::ceil(y1)), height_);
  for (std::uint32_t row = first; row < end; ++row) {
    const float top = std::max(y0, static_cast<float>(row));
    const float bottom = std::min(y1, static_cast<float>(row) + 1.0f);
    const float dy = bottom - top;
    if (dy <= 0.0f) continue;
    const float xt = row == first ? x0 : x0 + (top - y0) * dxdy;
    const float xb = bottom == y1 ? x1 : x0 + (bottom - y0) * dxdy;
    deposit_row(row, xt, xb, dy * direction);
  }
}

void Rasterisierer::deposit_row(std::uint32_t row, float xa, float xb, float height) {
  float* row_cells = &cells_[static_cast<std::size_t>(row) * stride()];
  const float lo = std::min(xa, xb);
  const float hi = std::max(xa, xb);
  const std::int64_t first = saturate_i64(std::floor(lo));
  const std::int64_t last = std::max(first, saturate_i64(std::ceil(hi)) - 1);
  if (first == last) {
    deposit_cell(row_cells, first, lo, hi, height);
    return;
  }
  // A line crossing several cells leaves in each a share of its height by the width it spans.
  const float per_x = height / (hi - lo);
  for (std::int64_t col = first; col <= last; ++col) {
    const float p = std::max(lo, static_cast<float>(col));
    const float q = std::min(hi, static_cast<float>(col) + 1.0f);
    deposit_cell(row_cells, col, p, q, (q - p) * per_x);
  }
}

void Rasterisierer::deposit_cell(float* row_cells, std::int64_t col, float p, float q, float height) {
  // The area right of the line inside the cell goes to the cell, the rest to its neighbour,
  // so that the running sum is exact from the next cell on.
  const std::int64_t c = std::clamp<std::int64_t>(col, 0, width_);
  const float right_share = 1.0f - ((p + q) * 0.5f - static_cast<float>(c));
  const float here = height * std::clamp(right_share, 0.0f, 1.0f);
  row_cells[c] += here;
  row_cells[c + 1] += height - here;
}

}  // namespace quorvalen
