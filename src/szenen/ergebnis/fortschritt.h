// The scene events the runners send to the progress sink (nothing without one).
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvalen {

// A scene begins (or is shown, in_window 1): its short title and, for GPU scenes, the card.
void report_scene_start(std::string_view title, std::string_view subtitle, bool in_window);

// The scene step ends.
void report_scene_end();

// Frame-rate figures, sent without waiting for the window.
void send_scene_progress(uint32_t has_current, float current_rate, float average_rate);

}  // namespace quorvalen
