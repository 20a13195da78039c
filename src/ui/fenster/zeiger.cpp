#include "ui/fenster/zeiger.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace quorvalen::ui {
namespace {

void follow_x_event(WindowApp& app, WindowEffects& effects, const SDL_SysWMmsg& message, std::uint64_t window) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  if (event.xany.window != static_cast<Window>(window)) return;
  switch (event.type) {
    case EnterNotify:
      pointer_moved(app, effects, static_cast<float>(event.xcrossing.x), static_cast<float>(event.xcrossing.y));
      break;
    case LeaveNotify:
      // Into the scene child window, which lies within this one.
      if (event.xcrossing.detail == NotifyInferior) {
        pointer_moved(app, effects, static_cast<float>(event.xcrossing.x), static_cast<float>(event.xcrossing.y));
      } else {
        pointer_left(app, effects);
      }
      break;
    case ButtonPress:
    case ButtonRelease:
      // Over the scene child window too: it selects no input, so its presses come here.
      if (event.xbutton.button == Button1) {
        left_button(app, effects, event.type == ButtonPress, static_cast<float>(event.xbutton.x),
                    static_cast<float>(event.xbutton.y));
      }
      break;
    default: break;
  }
}

}  // namespace

void follow_pointer(WindowApp& app, WindowEffects& effects, const SDL_Event& event, Uint32 window_id,
                    std::uint64_t x_window) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // The library follows the server's leave with a motion to the window's edge: whether the
      // pointer is in the window is the crossings' to say.
      if (event.motion.windowID == window_id && app.cursor_inside) {
        pointer_moved(app, effects, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      }
      break;
    case SDL_SYSWMEVENT: follow_x_event(app, effects, *event.syswm.msg, x_window); break;
    default: break;
  }
}

std::chrono::milliseconds double_click_time() {
  const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
  if (hint == nullptr || *hint == '\0') return std::chrono::milliseconds(500);
  return std::chrono::milliseconds(std::max(SDL_atoi(hint), 0));
}

}  // namespace quorvalen::ui
