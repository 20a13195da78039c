// The findings of a sent run in a framed box headed "Findings": a marker by severity and the
// wrapped text of each, the box no taller than its content or the room it is given.
#pragma once

#include <vector>

#include "ui/ansicht/painter.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Draws nothing in a rectangle lower than 60 units. Findings that do not fit are left out;
// one whose first lines fit ends with the ellipsis where the box ends.
void draw_findings_panel(Painter& p, const std::vector<FindingLine>& findings, Rect rect);

}  // namespace quorvalen::ui
