// The whole window content, drawn from the window state on every render: the header with the
// logo, the current screen, the footer with its buttons and an open dialog on top. Nothing is
// kept between frames; the frame's clickable areas and scene area come back as ViewOutput.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ansicht/painter.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Paints the whole canvas. The state is only read; the glyph cache of `fonts` fills.
ViewOutput draw_view(Leinwand& canvas, Schriften& fonts, const WindowApp& app, float scale, ControlId hovered);

void draw_header(Painter& p, const WindowApp& app);
void draw_footer(Painter& p, const WindowApp& app);

// A rounded box: the frame colour, and inside it, one line in, the fill colour.
void draw_framed_box(Painter& p, Rect rect, float radius, std::uint32_t frame_colour, std::uint32_t fill_colour);
// A rounded track with its filled part; a small fraction still shows a round cap.
void draw_progress_bar(Painter& p, Rect rect, float fraction, std::uint32_t colour);

// "m:ss", minutes unlimited.
std::string format_elapsed(double seconds);
// Whole minutes, rounded up, at least 1.
std::uint32_t estimate_minutes(double seconds);
// One decimal below 10 frames per second, whole numbers from 10 on.
std::string format_rate(float fps);

// The scale the view lays out with: at least 0.5, 0.5 for a scale that is not a number.
float view_scale(float scale);

}  // namespace quorvalen::ui
