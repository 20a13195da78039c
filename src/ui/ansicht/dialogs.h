// The modal questions drawn over the current screen: the graphics question with its
// countdown, the confirmation of a stop and of closing while a run is being sent.
#pragma once

#include "ui/ansicht/painter.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Dims everything drawn so far and draws the open dialog's box with its title, body and two
// buttons; the buttons' clickable areas come after the screen's.
void draw_dialog(Painter& p, const WindowApp& app);

// Whether the control is one of the buttons of a dialog of this kind.
bool is_dialog_control(DialogKind kind, ControlId id);

}  // namespace quorvalen::ui
