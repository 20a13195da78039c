// The pointer events of the main window as the input handling sees them, against a real frame
// of the scene screen: the library's motion, and the X server's crossings and buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "scripted_states.h"
#include "ui/fenster/darstellung.h"
#include "ui/fenster/zeiger.h"

// After the window's own headers: Xlib's macro would hide the enumerators called None.
#include <SDL2/SDL_syswm.h>
#undef None

namespace quorvalen::ui {
namespace {

// MAIN_ID and MAIN are handed to follow_pointer as the main window's library id and X id. OTHER_ID
// and CHILD only mark events of other windows, which must be ignored.
constexpr Uint32 MAIN_ID = 1, OTHER_ID = 2;
constexpr std::uint64_t MAIN = 0x400001, CHILD = 0x400007;
constexpr int WIDTH = 800, HEIGHT = 600;

// Effects where only render does work: it draws a real frame at the fixed 800 by 600 size and a
// zero time point. The other effects do nothing, so every step's result shows only in the app's
// state.
class Frames : public WindowEffects {
 public:
  explicit Frames(WindowApp& app) : app_(&app) {}
  void render() override { render_window(*app_, WIDTH, HEIGHT, MonotonicClock::time_point{}); }
  void show() override {}
  void set_pointer_hand(bool) override {}
  void request_exit() override {}
  void open_url(const std::string&) override {}
  MonotonicClock::time_point now() const override { return {}; }

 private:
  WindowApp* app_;
};

// Wraps one X event in a library window-manager message. Crossing events fill the crossing fields,
// including detail, and every other type fills the button fields. Coordinates are truncated to
// int, so callers pass whole pixels.
SDL_SysWMmsg x_event(int type, std::uint64_t window, float x, float y, unsigned button = 0, int detail = 0) {
  SDL_SysWMmsg message{};
  message.subsystem = SDL_SYSWM_X11;
  XEvent& event = message.msg.x11.event;
  event.type = type;
  event.xany.window = static_cast<Window>(window);
  switch (type) {
    case EnterNotify:
    case LeaveNotify:
      event.xcrossing.x = static_cast<int>(x);
      event.xcrossing.y = static_cast<int>(y);
      event.xcrossing.detail = detail;
      break;
    default:
      event.xbutton.x = static_cast<int>(x);
      event.xbutton.y = static_cast<int>(y);
      event.xbutton.button = button;
  }
  return message;
}

// A library motion event for the given window id, with coordinates truncated to whole pixels.
SDL_MouseMotionEvent motion(Uint32 window, float x, float y) {
  SDL_MouseMotionEvent event{};
  event.type = SDL_MOUSEMOTION;
  event.windowID = window;
  event.x = static_cast<Sint32>(x);
  event.y = static_cast<Sint32>(y);
  return event;
}

TEST(FollowPointer, MotionCrossingsAndButtonsSayWhereThePointerIs) {
  WindowApp app = new_window_app();
  Frames frames(app);
  apply_all(app, {message::Hardware{sample_summary()}, message::PartStarted{Section::Graphics},
                  message::Scene{scene_update::Start{"Burnout", "llvmpipe", true}}});
  frames.render();
  ASSERT_TRUE(app.view.scene_rect);
  const Rect scene = *app.view.scene_rect;
  // Whole pixels, as the server gives them.
  const float picture_x = std::floor(scene.x + scene.w / 2), picture_y = std::floor(scene.y + scene.h / 2);
  // Stop's centre is taken from the drawn hit rects. The assert below fails if no Stop control was
  // drawn.
  float stop_x = 0, stop_y = 0;
  for (const HitRect& r : app.view.hit_rects) {
    if (r.id == ControlId::Stop) stop_x = std::floor(r.x + r.w / 2), stop_y = std::floor(r.y + r.h / 2);
  }
  ASSERT_GT(stop_x, 0);
  // 80 pixels left of Stop's centre, a point the steps treat as beside Stop rather than on it.
  const float beside_x = stop_x - 80;

  // The same crossing as a valid one, but marked as from an unknown subsystem, so it must change
  // nothing.
  SDL_SysWMmsg other_system = x_event(EnterNotify, MAIN, 1, 1);
  other_system.subsystem = SDL_SYSWM_UNKNOWN;
  struct Step {
    const char* what;
    std::variant<SDL_SysWMmsg, SDL_MouseMotionEvent> event;
    bool inside;
    float x, y;
    DialogKind dialog;
  };
  // The steps run in order against one app, and each expected state depends on the steps before
  // it. A crossing into the child window (NotifyInferior) keeps the pointer inside and updates its
  // place. After a nonlinear leave, the library's motion to the edge neither brings it back inside
  // nor moves it. The right button opens nothing; only a left press and release on Stop opens the
  // stop confirmation.
  Step steps[] = {
      {"into the window beside Stop", x_event(EnterNotify, MAIN, beside_x, stop_y, 0, NotifyNonlinear), true, beside_x,
       stop_y, DialogKind::None},
      {"moved onto Stop", motion(MAIN_ID, stop_x, stop_y), true, stop_x, stop_y, DialogKind::None},
      {"moved over the scene picture", motion(MAIN_ID, picture_x, picture_y), true, picture_x, picture_y,
       DialogKind::None},
      {"into the child window", x_event(LeaveNotify, MAIN, picture_x, picture_y, 0, NotifyInferior), true, picture_x,
       picture_y, DialogKind::None},
      {"moved within it", motion(MAIN_ID, picture_x + 10, picture_y), true, picture_x + 10, picture_y,
       DialogKind::None},
      {"back out of it onto Stop", x_event(EnterNotify, MAIN, stop_x, stop_y, 0, NotifyInferior), true, stop_x, stop_y,
       DialogKind::None},
      {"a crossing of the child window", x_event(EnterNotify, CHILD, 5, 5), true, stop_x, stop_y, DialogKind::None},
      {"a motion in another window", motion(OTHER_ID, beside_x, stop_y), true, stop_x, stop_y, DialogKind::None},
      {"another system's event", other_system, true, stop_x, stop_y, DialogKind::None},
      {"out of the window", x_event(LeaveNotify, MAIN, -3, stop_y, 0, NotifyNonlinear), false, stop_x, stop_y,
       DialogKind::None},
      {"the library's motion to the edge after it", motion(MAIN_ID, 0, stop_y), false, stop_x, stop_y,
       DialogKind::None},
      {"back in onto Stop", x_event(EnterNotify, MAIN, stop_x, stop_y, 0, NotifyNonlinear), true, stop_x, stop_y,
       DialogKind::None},
      {"the right button", x_event(ButtonPress, MAIN, stop_x, stop_y, Button3), true, stop_x, stop_y, DialogKind::None},
      {"its release", x_event(ButtonRelease, MAIN, stop_x, stop_y, Button3), true, stop_x, stop_y, DialogKind::None},
      {"left pressed on Stop", x_event(ButtonPress, MAIN, stop_x, stop_y, Button1), true, stop_x, stop_y,
       DialogKind::None},
      {"and released there", x_event(ButtonRelease, MAIN, stop_x, stop_y, Button1), true, stop_x, stop_y,
       DialogKind::ConfirmStop},
  };
  // Step is taken by reference because syswm.msg stores a pointer to the message inside the steps
  // array, which must stay alive for the call.
  for (Step& step : steps) {
    SDL_Event event{};
    if (auto* message = std::get_if<SDL_SysWMmsg>(&step.event)) {
      event.syswm.type = SDL_SYSWMEVENT;
      event.syswm.msg = message;
    } else {
      event.motion = std::get<SDL_MouseMotionEvent>(step.event);
    }
    follow_pointer(app, frames, event, MAIN_ID, MAIN);
    EXPECT_EQ(app.cursor_inside, step.inside) << step.what;
    // The position is checked only while inside; after the pointer leaves, the kept position is
    // not part of the expectation.
    if (step.inside) {
      EXPECT_EQ(app.cursor_x, step.x) << step.what;
      EXPECT_EQ(app.cursor_y, step.y) << step.what;
    }
    EXPECT_EQ(app.dialog.kind, step.dialog) << step.what;
  }
}

}  // namespace
}  // namespace quorvalen::ui
