/*
 * Computes the scale, inner size and position that make the window fit a monitor's work area, and
 * keeps the pinned frame rectangle that the main window returns to. The fitting functions only
 * compute, and give nothing when no change is needed; the fixed rectangle is shared state behind a
 * mutex.
 */
#include "ui/fenster/platzierung.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ui/leinwand/zahlen.h"

namespace quorvalen::ui {
namespace {

std::mutex FIXED_WINDOW_LOCK;
// Empty while no screen pins the window.
std::optional<ScreenRect> FIXED_WINDOW_RECT;

std::int32_t scaled(float units, float scale) { return saturate_i32(std::round(units * scale)); }

}  // namespace

// A scale of 1 or less is never lowered; a larger one drops to the largest value, not under 1, at
// which 800 by 600 plus the frame fits. Example: scale 2 on a 1920 by 1040 area with a 4 by 32
// frame leaves 1916 by 1008; 2 needs 1200 rows, so lowered starts at min(2.395, 1.68) = 1.68,
// which fits.
float fitted_scale(float scale, PixelSize frame, ScreenRect work_area) {
  const float avail_w =
      static_cast<float>(std::max(std::int64_t{work_area.width} - std::max(frame.width, 0), std::int64_t{0}));
  const float avail_h =
      static_cast<float>(std::max(std::int64_t{work_area.height} - std::max(frame.height, 0), std::int64_t{0}));
  const auto fits = [&](float s) { return scaled(800, s) <= avail_w && scaled(600, s) <= avail_h; };
  if (fits(scale) || scale <= 1.0f) return scale;
  float lowered = std::min(avail_w / 800, avail_h / 600);
  while (lowered > 1.0f && !fits(lowered)) lowered = std::nextafter(lowered, 0.0f);
  return std::clamp(lowered, 1.0f, scale);
}

// Example: inner 1470 by 1020, outer 1474 by 1052 and a 1920 by 1040 area leave 1916 by 1008, so
// the result is 1470 by 1008. The width is never raised above the current 1470, and the height
// never drops below the minimum 900.
std::optional<PixelSize> fitted_inner_size(float scale, PixelSize outer, PixelSize inner, ScreenRect work_area) {
  const std::int64_t frame_w = std::max(std::int64_t{outer.width} - inner.width, std::int64_t{0});
  const std::int64_t frame_h = std::max(std::int64_t{outer.height} - inner.height, std::int64_t{0});
  const std::int64_t avail_w =
      std::max(std::max(std::int64_t{work_area.width}, std::int64_t{0}) - frame_w, std::int64_t{0});
  const std::int64_t avail_h =
      std::max(std::max(std::int64_t{work_area.height}, std::int64_t{0}) - frame_h, std::int64_t{0});
  const auto new_w = static_cast<std::int32_t>(
      std::min(std::max(avail_w, std::int64_t{scaled(800, scale)}), std::int64_t{inner.width}));
  const auto new_h = static_cast<std::int32_t>(
      std::min(std::max(avail_h, std::int64_t{scaled(600, scale)}), std::int64_t{inner.height}));
  if (new_w == inner.width && new_h == inner.height) return std::nullopt;
  return PixelSize{new_w, new_h};
}

// A frame is moved left or up until its right and bottom edges are inside, then right or down to
// the area's origin, so a frame larger than the area is aligned at its top-left corner.
std::optional<ScreenPoint> fitted_position(PixelSize outer, ScreenPoint position, ScreenRect work_area) {
  const std::int64_t right = std::int64_t{work_area.x} + work_area.width;
  const std::int64_t bottom = std::int64_t{work_area.y} + work_area.height;
  const auto x = static_cast<std::int32_t>(
      std::max(std::min(right - outer.width, std::int64_t{position.x}), std::int64_t{work_area.x}));
  const auto y = static_cast<std::int32_t>(
      std::max(std::min(bottom - outer.height, std::int64_t{position.y}), std::int64_t{work_area.y}));
  if (x == position.x && y == position.y) return std::nullopt;
  return ScreenPoint{x, y};
}

std::optional<ScreenRect> fixed_window_rect() {
  std::lock_guard lock(FIXED_WINDOW_LOCK);
  return FIXED_WINDOW_RECT;
}

void set_fixed_window_rect(std::optional<ScreenRect> rect) {
  std::lock_guard lock(FIXED_WINDOW_LOCK);
  FIXED_WINDOW_RECT = rect;
}

}  // namespace quorvalen::ui
