// The pointer over the main window. On a server with XInput 2.2 the window library selects the
// extension's motion events on its window, which takes the core motion events away from this
// connection, and it frees their data before a system message could be read: motion comes as
// the library's own events. It drops the motion to the point where the pointer came out of the
// scene child window, though, and gives its button events the position from before; so
// crossings and the left button are read from the X server's own events, which say where the
// pointer is.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>

#include "ui/fenster/eingabe.h"

namespace quorvalen::ui {

// The library's motion in the window `window_id` and the crossings and left button of its X
// window `x_window` turned into input; any other event is left alone.
void follow_pointer(WindowApp& app, WindowEffects& effects, const SDL_Event& event, Uint32 window_id,
                    std::uint64_t x_window);

// The longest time between the two clicks of a double click: the library's, 500 ms unless the
// desktop sets another through its hint.
std::chrono::milliseconds double_click_time();

}  // namespace quorvalen::ui
