// Rendering the window state into the canvas: the canvas follows the window's size, the
// measuring clock and the graphics question's countdown are read, and the view paints the
// whole frame.
#pragma once

#include <cstdint>

#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Nothing for a window of zero width or height; the canvas and the view stay as they were.
void render_window(WindowApp& app, std::uint32_t width, std::uint32_t height, MonotonicClock::time_point now);

}  // namespace quorvalen::ui
