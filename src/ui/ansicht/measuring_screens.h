// The two screens of a running measurement: Measuring, over the full width, and
// SceneRunning, a narrow column beside the scene area that the scene's child window covers.
#pragma once

#include <string>

#include "ui/ansicht/painter.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

void draw_measuring_screen(Painter& p, const WindowApp& app);
void draw_scene_running_screen(Painter& p, const WindowApp& app);

// The device and step in progress, as the Measuring screen's lead line names them.
std::string step_line_text(const WindowApp& app);

void draw_step_rows(Painter& p, const WindowApp& app);
void draw_scene_area(Painter& p, const WindowApp& app, float column_width);
void draw_scene_column(Painter& p, const WindowApp& app, float column_width);

}  // namespace quorvalen::ui
