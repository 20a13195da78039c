#include "ui/fenster/zeiger.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace quorvalen::ui {

void follow_pointer(WindowApp& app, WindowEffects& effects, const SDL_SysWMmsg& message, std::uint64_t window) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  if (event.xany.window != static_cast<Window>(window)) return;
  switch (event.type) {
    case MotionNotify:
      pointer_moved(app, effects, static_cast<float>(event.xmotion.x), static_cast<float>(event.xmotion.y));
      break;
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

}  // namespace quorvalen::ui
