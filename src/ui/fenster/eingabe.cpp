/*
 * Turns pointer, button, key and close events into changes of the window state. Positions are
 * resolved with hit_test against the hit areas of the last drawn frame (app.view). While a dialog
 * is open, only that dialog's controls are resolved. control_action checks that the screen or
 * dialog still allows a control, updates the state and returns a UiAction. run_ui_action carries
 * that action out, and show_changes then redraws and updates the hover. A click counts only if
 * press and release land on the same control, and not if that control appeared under the pointer
 * less than a double-click time earlier.
 */
#include "ui/fenster/eingabe.h"

#include <algorithm>

#include "bench/stop_flag.h"
#include "ui/ansicht/dialogs.h"

namespace quorvalen::ui {
namespace {

bool busy_screen(Screen screen) {
  return screen == Screen::Measuring || screen == Screen::SceneRunning || screen == Screen::Sending;
}

bool measuring(Screen screen) { return screen == Screen::Measuring || screen == Screen::SceneRunning; }

bool dialog_open(const WindowApp& app, DialogKind kind) { return app.dialog.kind == kind; }

// Keys go through this so they reach only controls the last frame drew.
bool is_drawn(const WindowApp& app, ControlId id) {
  return std::any_of(app.view.hit_rects.begin(), app.view.hit_rects.end(),
                     [id](const HitRect& rect) { return rect.id == id; });
}

// The control drawn on top at the pointer, whether it reacts or not.
ControlId drawn_under_pointer(const WindowApp& app) {
  return app.cursor_inside ? hit_test(app.view.hit_rects, app.cursor_x, app.cursor_y) : ControlId::None;
}

// The control a click at the point reaches: while a dialog is open, only its own buttons.
ControlId control_at(const WindowApp& app, float x, float y) {
  const ControlId id = hit_test(app.view.hit_rects, x, y);
  if (app.dialog.kind != DialogKind::None && !is_dialog_control(app.dialog.kind, id)) return ControlId::None;
  return id;
}

// The busy screens light no control of their own, only a dialog's.
ControlId hover_target(const WindowApp& app) {
  const bool tracked = app.dialog.kind != DialogKind::None || !busy_screen(app.screen);
  if (!tracked || !app.cursor_inside) return ControlId::None;
  return control_at(app, app.cursor_x, app.cursor_y);
}

// The lit control and the pointer shape follow the frame drawn last; true when the lit control
// changed, so the frame has to be drawn again.
bool follow_hover(WindowApp& app, WindowEffects& effects) {
  // The pointer shape is set on every call, even when the lit control stays the same.
  const ControlId id = hover_target(app);
  effects.set_pointer_hand(id != ControlId::None);
  if (id == app.hovered) return false;
  app.hovered = id;
  return true;
}

void update_hover(WindowApp& app, WindowEffects& effects) {
  if (!follow_hover(app, effects)) return;
  effects.render();
  effects.show();
}

// Pressed before the person could have seen what came under the pointer: the second click of a
// double click on the control that stood there before, say.
bool too_soon(const WindowApp& app, ControlId id, MonotonicClock::time_point now) {
  // A control that appeared under the pointer at t, with a double-click time of 500 ms, ignores a
  // press at t + 300 ms and accepts one at t + 600 ms.
  const std::optional<AppearedControl>& appeared = app.appeared_under_pointer;
  return appeared && appeared->id == id && now - appeared->at < app.double_click_time;
}

// The close request's state change and action, also for the Close control.
UiAction close_action(WindowApp& app) {
  switch (app.screen) {
    case Screen::Detecting:
    case Screen::Ready:
    case Screen::Stopped: return action::Exit{3};
    case Screen::Measuring:
    case Screen::SceneRunning:
      // The dialog is not opened again once a stop is under way, but close_after_stop is set
      // either way.
      if (!app.stop_requested) app.dialog = Dialog{DialogKind::ConfirmStop};
      app.close_after_stop = true;
      return action::None{};
    case Screen::Sending: app.dialog = Dialog{DialogKind::ConfirmClose}; return action::None{};
    case Screen::Sent: return action::Exit{0};
    // Without not_sent details the exit code is 1.
    case Screen::NotSent: return action::Exit{app.not_sent ? app.not_sent->code : std::uint8_t{1}};
  }
  return action::None{};
}

// Each case checks the screen or dialog again, because a press can come from a key or from a frame
// drawn before the state changed.
UiAction control_action(WindowApp& app, ControlId id) {
  switch (id) {
    case ControlId::Start:
      if (app.screen != Screen::Ready) return action::None{};
      // The screen changes to Measuring here, before the Start action runs.
      app.screen = Screen::Measuring;
      return action::Start{};
    case ControlId::Stop:
      if (measuring(app.screen) && !app.stop_requested) app.dialog = Dialog{DialogKind::ConfirmStop};
      return action::None{};
    case ControlId::KeepMeasuring:
      if (dialog_open(app, DialogKind::ConfirmStop)) app.dialog = Dialog{};
      app.close_after_stop = false;
      return action::None{};
    case ControlId::StopConfirmed:
      if (!measuring(app.screen)) return action::None{};
      app.dialog = Dialog{};
      app.stop_requested = true;
      return action::Stop{};
    case ControlId::Continue:
    case ControlId::SkipGraphics:
      if (!dialog_open(app, DialogKind::GraphicsQuestion)) return action::None{};
      app.dialog = Dialog{};
      return action::Answer{id == ControlId::Continue};
    case ControlId::KeepSending:
      if (dialog_open(app, DialogKind::ConfirmClose)) app.dialog = Dialog{};
      return action::None{};
    case ControlId::CloseWhileSending:
      return app.screen == Screen::Sending ? UiAction{action::Exit{0}} : UiAction{action::None{}};
    case ControlId::OpenResultPage:
      if (app.screen != Screen::Sent || !app.sent || app.sent->result_url.empty()) return action::None{};
      return action::OpenUrl{app.sent->address};
    case ControlId::Close: return close_action(app);
    case ControlId::ToggleScenes:
      if (app.screen == Screen::Ready) app.scenes_off = !app.scenes_off;
      return action::None{};
    case ControlId::None: break;
  }
  return action::None{};
}

}  // namespace

// Searches from the last rect backwards, so a control drawn later, on top, wins. The ranges are
// half-open: a rect at x 10 with width 20 takes 10 but not 30.
ControlId hit_test(const std::vector<HitRect>& rects, float x, float y) {
  for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
    if (x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h) return it->id;
  }
  return ControlId::None;
}

void show_changes(WindowApp& app, WindowEffects& effects) {
  // Comparing the control under the pointer before and after the render shows whether a new one
  // moved under a still pointer; its time is kept for too_soon.
  const ControlId before = drawn_under_pointer(app);
  effects.render();
  const ControlId after = drawn_under_pointer(app);
  if (after != before) app.appeared_under_pointer = AppearedControl{after, effects.now()};
  // A second render when the hover changed, so the shown frame lights the right control.
  if (follow_hover(app, effects)) effects.render();
  effects.show();
}

void pointer_moved(WindowApp& app, WindowEffects& effects, float x, float y) {
  app.cursor_x = x;
  app.cursor_y = y;
  app.cursor_inside = true;
  update_hover(app, effects);
}

void pointer_left(WindowApp& app, WindowEffects& effects) {
  app.cursor_inside = false;
  update_hover(app, effects);
}

void left_button(WindowApp& app, WindowEffects& effects, bool pressed, float x, float y) {
  // Not the last position the pointer was seen moving to: it may have got here without a motion
  // in between.
  const ControlId id = control_at(app, x, y);
  if (pressed) {
    app.pressed = too_soon(app, id, effects.now()) ? ControlId::None : id;
    return;
  }
  const ControlId was_pressed = app.pressed;
  // Cleared on every release, so a press never carries over to a later click.
  app.pressed = ControlId::None;
  if (id != ControlId::None && id == was_pressed) press_control(app, effects, id);
}

void key_pressed(WindowApp& app, WindowEffects& effects, Key key) {
  switch (app.dialog.kind) {
    case DialogKind::None:
      // Enter presses the main control of each screen; in dialogs Escape picks the option that
      // keeps the current activity.
      if (key != Key::Enter) return;
      if (app.screen == Screen::Ready) {
        press_control(app, effects, ControlId::Start);
      } else if (app.screen == Screen::Sent) {
        press_control(app, effects, ControlId::OpenResultPage);
      } else if (app.screen == Screen::NotSent || app.screen == Screen::Stopped) {
        press_control(app, effects, ControlId::Close);
      }
      return;
    case DialogKind::ConfirmStop:
      if (key == Key::Escape) press_control(app, effects, ControlId::KeepMeasuring);
      return;
    case DialogKind::ConfirmClose:
      if (key == Key::Escape) press_control(app, effects, ControlId::KeepSending);
      return;
    case DialogKind::GraphicsQuestion: return;  // the question runs out by its countdown
  }
}

void close_requested(WindowApp& app, WindowEffects& effects) { run_ui_action(app, effects, close_action(app)); }

void press_control(WindowApp& app, WindowEffects& effects, ControlId id) {
  if (!is_drawn(app, id)) return;  // keys reach only controls that are drawn
  run_ui_action(app, effects, control_action(app, id));
}

void run_ui_action(WindowApp& app, WindowEffects& effects, UiAction action) {
  // Exit sets the exit code and asks the window to exit without drawing again.
  if (const auto* exit = std::get_if<action::Exit>(&action)) {
    app.exit_code = exit->code;
    effects.request_exit();
    return;
  }
  if (std::holds_alternative<action::Start>(action)) {
    app.clock_start = MonotonicClock::now();
    // The clock starts when the action runs; scenes run unless they were toggled off on the Ready
    // screen.
    app.answers(StartAnswer{!app.scenes_off});
  } else if (std::holds_alternative<action::Stop>(action)) {
    STOP_REQUESTED.exchange(true);
  } else if (const auto* answer = std::get_if<action::Answer>(&action)) {
    app.answers(QuestionAnswer{answer->proceed});
  } else if (const auto* url = std::get_if<action::OpenUrl>(&action)) {
    effects.open_url(url->address);
  }
  // Every action other than Exit ends with a redraw, including None.
  show_changes(app, effects);
}

}  // namespace quorvalen::ui
