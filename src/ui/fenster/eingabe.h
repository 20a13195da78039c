// Pointer, keyboard and the close request turned into the actions of the run: start, stop,
// the answer to the graphics question, the result page, and closing with an exit code. The
// window keeps no controls; each frame's hit rectangles say what can be clicked.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

namespace action {
struct None {};
struct Start {};
struct Stop {};
struct Answer {
  bool proceed = false;
};
struct OpenUrl {
  std::string address;
};
struct Exit {
  std::uint8_t code = 0;
};
}  // namespace action
using UiAction = std::variant<action::None, action::Start, action::Stop, action::Answer, action::OpenUrl, action::Exit>;

// What the window does on behalf of the input handling; the event loop implements it.
class WindowEffects {
 public:
  virtual ~WindowEffects() = default;
  // Draws the state into the canvas; the view's hit rectangles are the new frame's.
  virtual void render() = 0;
  // Puts the frame drawn last on the screen, places the scene window and pins or releases the
  // window.
  virtual void show() = 0;
  virtual void set_pointer_hand(bool hand) = 0;
  virtual void request_exit() = 0;
  virtual void open_url(const std::string& address) = 0;
  virtual MonotonicClock::time_point now() const = 0;
};

// The id of the last rectangle that holds the point; None for none.
ControlId hit_test(const std::vector<HitRect>& rects, float x, float y);

// After a message or an action changed the state: draws it, and the lit control and the
// pointer shape follow the new frame under a pointer that may not have moved.
void show_changes(WindowApp& app, WindowEffects& effects);

void pointer_moved(WindowApp& app, WindowEffects& effects, float x, float y);
void pointer_left(WindowApp& app, WindowEffects& effects);
// The left button at the point the button event gives; a press and a release on the same
// control press it. While a dialog is open only its buttons react; a press on a control that a
// change of screen or dialog brought under the pointer less than a double click before does not
// count.
void left_button(WindowApp& app, WindowEffects& effects, bool pressed, float x, float y);

enum class Key { Enter, Escape };
// A key press (not a release or a repeat) in the window or the scene window.
void key_pressed(WindowApp& app, WindowEffects& effects, Key key);

// The window's close button, or the Close control.
void close_requested(WindowApp& app, WindowEffects& effects);

// What the control means on the current screen and dialog; nothing for a control not drawn.
void press_control(WindowApp& app, WindowEffects& effects, ControlId id);

void run_ui_action(WindowApp& app, WindowEffects& effects, UiAction action);

}  // namespace quorvalen::ui
