// Anti-aliased shapes: everything is a list of contours filled through the coverage grid.
#include <algorithm>
#include <cmath>

#include "ui/leinwand/leinwand.h"
#include "ui/leinwand/mischen.h"
#include "ui/leinwand/zahlen.h"

namespace quorvalen {

namespace {

constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_PI = 6.2831855f;

Contour line_quad(Point p0, Point p1, float width) {
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float length = max_f(std::sqrt(dx * dx + dy * dy), 0.000001f);
  const float nx = -dy / length * width * 0.5f;
  const float ny = dx / length * width * 0.5f;
  return {{p0.x + nx, p0.y + ny}, {p1.x + nx, p1.y + ny}, {p1.x - nx, p1.y - ny}, {p0.x - nx, p0.y - ny}};
}

}  // namespace

void fill_path(Leinwand& canvas, std::span<const Contour> contours, Rect bounds, std::uint32_t colour) {
  const float ox = std::floor(bounds.x);
  const float oy = std::floor(bounds.y);
  const float grid_right = max_f(std::ceil(bounds.x + bounds.w), ox + 1.0f) + 1.0f;
  const float grid_bottom = max_f(std::ceil(bounds.y + bounds.h), oy + 1.0f) + 1.0f;
  // The grid is cut to the canvas: a shape reaching far beyond it (or to infinity) costs no
  // more than the canvas itself. A grid that starts inside the canvas keeps its origin, so
  // the arithmetic of such a shape is exactly that of an uncut grid.
  const float gx = max_f(ox, 0.0f);
  const float gy = max_f(oy, 0.0f);
  const float right = min_f(grid_right, static_cast<float>(canvas.width));
  const float bottom = min_f(grid_bottom, static_cast<float>(canvas.height));
  if (!(right > gx) || !(bottom > gy)) return;
  const std::uint32_t columns = saturate_u32(right - gx);
  const std::uint32_t rows = saturate_u32(bottom - gy);
  if (!canvas.rasteriser) canvas.rasteriser = std::make_unique<Rasterisierer>();
  Rasterisierer& grid = *canvas.rasteriser;
  grid.reset(columns, rows);

  std::vector<Point> points;
  for (const Contour& contour : contours) {
    // A point without a number in it is left out, as the bounding box leaves it out.
    points.clear();
    for (Point p : contour) {
      if (!std::isnan(p.x) && !std::isnan(p.y)) points.push_back({p.x - gx, p.y - gy});
    }
    if (points.size() < 2) continue;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      grid.add_line(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
    }
    grid.add_line(points.back().x, points.back().y, points.front().x, points.front().y);
  }

  const std::uint32_t left = saturate_u32(gx);
  const std::uint32_t top = saturate_u32(gy);
  grid.for_each_covered([&](std::uint32_t col, std::uint32_t row, float coverage) {
    std::uint32_t& pixel = canvas.pixels[static_cast<std::size_t>(row + top) * canvas.width + col + left];
    pixel = coverage >= 1.0f ? colour : blend_word(pixel, colour, coverage);
  });
}

void fill_polygon(Leinwand& canvas, std::span<const Contour> contours, std::uint32_t colour) {
  float minx = 3.4028235e38f, miny = 3.4028235e38f;
  float maxx = -3.4028235e38f, maxy = -3.4028235e38f;
  for (const Contour& contour : contours) {
    for (Point p : contour) {
      minx = min_f(minx, p.x);
      miny = min_f(miny, p.y);
      maxx = max_f(maxx, p.x);
      maxy = max_f(maxy, p.y);
    }
  }
  // What lies beyond the canvas only needs to reach past its edge: the bounds are cut a pixel
  // outside it, which changes no pixel (the grid starts at the canvas edge either way) but
  // keeps an infinite point from turning the rectangle into NaN.
  minx = max_f(minx, -1.0f);
  miny = max_f(miny, -1.0f);
  maxx = min_f(maxx, static_cast<float>(canvas.width) + 1.0f);
  maxy = min_f(maxy, static_cast<float>(canvas.height) + 1.0f);
  if (maxx < minx || maxy < miny) return;
  const Rect bounds{std::floor(minx), std::floor(miny), std::ceil(maxx) - std::floor(minx) + 1.0f,
                    std::ceil(maxy) - std::floor(miny) + 1.0f};
  fill_path(canvas, contours, bounds, colour);
}

Contour circle_contour(float cx, float cy, float r) {
  const std::uint32_t n = std::clamp<std::uint32_t>(saturate_u32(std::ceil(1.6f * r)), 12, 160);
  Contour points;
  points.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float angle = static_cast<float>(i) / static_cast<float>(n) * TWO_PI;
    points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return points;
}

void fill_circle(Leinwand& canvas, float cx, float cy, float r, std::uint32_t colour) {
  const Contour disc[1] = {circle_contour(cx, cy, r)};
  fill_polygon(canvas, disc, colour);
}

void fill_rounded_rect(Leinwand& canvas, Rect rect, float radius, std::uint32_t colour) {
  const float x0 = std::round(rect.x);
  const float y0 = std::round(rect.y);
  const float w = max_f(std::round(rect.x + rect.w) - x0, 0.0f);
  const float h = max_f(std::round(rect.y + rect.h) - y0, 0.0f);
  const float r = std::round(min_f(min_f(max_f(radius, 0.0f), w / 2.0f), h / 2.0f));
  if (!(r >= 1.0f)) {
    fill_rect(canvas, {x0, y0, w, h}, colour);
    return;
  }
  fill_rect(canvas, {x0 + r, y0, w - 2.0f * r, h}, colour);
  fill_rect(canvas, {x0, y0 + r, r, h - 2.0f * r}, colour);
  fill_rect(canvas, {x0 + w - r, y0 + r, r, h - 2.0f * r}, colour);

  // Quarter discs whose straight sides lie on pixel edges, so they meet the bands without a
  // seam and nothing is blended twice.
  struct Corner {
    float cx, cy, start, left, top;
  };
  const Corner corners[4] = {
      {x0 + r, y0 + r, PI, x0, y0},
      {x0 + w - r, y0 + r, 4.712389f, x0 + w - r, y0},
      {x0 + r, y0 + h - r, HALF_PI, x0, y0 + h - r},
      {x0 + w - r, y0 + h - r, 0.0f, x0 + w - r, y0 + h - r},
  };
  const std::uint32_t n = std::clamp<std::uint32_t>(saturate_u32(std::ceil(0.6f * r)), 4, 48);
  for (const Corner& corner : corners) {
    Contour quarter[1];
    quarter[0].reserve(n + 2);
    quarter[0].push_back({corner.cx, corner.cy});
    for (std::uint32_t i = 0; i <= n; ++i) {
      const float angle = corner.start + static_cast<float>(i) * HALF_PI / static_cast<float>(n);
      quarter[0].push_back({corner.cx + r * std::cos(angle), corner.cy + r * std::sin(angle)});
    }
    fill_path(canvas, quarter, {corner.left, corner.top, r, r}, colour);
  }
}

void draw_line(Leinwand& canvas, float x0, float y0, float x1, float y1, float width, std::uint32_t colour) {
  const Contour quad[1] = {line_quad({x0, y0}, {x1, y1}, width)};
  fill_polygon(canvas, quad, colour);
}

void stroke_polyline(Leinwand& canvas, const Point (&points)[3], float width, std::uint32_t colour) {
  const Contour parts[3] = {line_quad(points[0], points[1], width), line_quad(points[1], points[2], width),
                            circle_contour(points[1].x, points[1].y, width / 2.0f)};
  for (const Contour& part : parts) fill_polygon(canvas, std::span<const Contour>(&part, 1), colour);
}

}  // namespace quorvalen
