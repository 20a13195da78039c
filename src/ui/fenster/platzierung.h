// Where the main window goes: fitted into the monitor's work area when it is created, and
// pinned to its place and size while the measurement runs.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvalen::ui {

struct ScreenRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;

  bool operator==(const ScreenRect&) const = default;
};

struct PixelSize {
  std::int32_t width = 0, height = 0;

  bool operator==(const PixelSize&) const = default;
};

// The window's scale: the display's, lowered just so far that the minimum size of 800 x 600
// units with the frame around it fits the work area, so that every control stays on the screen;
// never lowered below 1.
float fitted_scale(float scale, PixelSize frame, ScreenRect work_area);

// The inner size that fits the work area with the frame around it, never below 800 x 600
// logical units and never larger than now; none when the size stays.
std::optional<PixelSize> fitted_inner_size(float scale, PixelSize outer, PixelSize inner, ScreenRect work_area);

// The outer position that keeps the frame inside the work area, the left and top edges
// winning; none when the window stays where it is.
struct ScreenPoint {
  std::int32_t x = 0, y = 0;

  bool operator==(const ScreenPoint&) const = default;
};
std::optional<ScreenPoint> fitted_position(PixelSize outer, ScreenPoint position, ScreenRect work_area);

// The outer frame the window is held at while it measures; none otherwise.
std::optional<ScreenRect> fixed_window_rect();
void set_fixed_window_rect(std::optional<ScreenRect> rect);

}  // namespace quorvalen::ui
