// The pointer over the main window as the X server reports it. When the pointer comes out of
// the scene child window and stops, the window library keeps the position from before and gives
// its button events that position; the server's events say where the pointer is.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "ui/fenster/eingabe.h"

namespace quorvalen::ui {

// Motion, crossings and the left button of the X window `window` turned into input; any other
// event is left alone.
void follow_pointer(WindowApp& app, WindowEffects& effects, const SDL_SysWMmsg& message, std::uint64_t window);

}  // namespace quorvalen::ui
