/*
 * Turns the window state into one painted frame: the canvas is resized when needed, the elapsed
 * time and countdown are advanced, and the view is painted and kept for hit testing.
 */
#include "ui/fenster/darstellung.h"

#include "ui/ansicht/view_frame.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {

void render_window(WindowApp& app, std::uint32_t width, std::uint32_t height, MonotonicClock::time_point now) {
  if (width == 0 || height == 0) return;
  // A new canvas is made only on a size change; otherwise the previous one is reused.
  if (app.canvas.width != width || app.canvas.height != height) app.canvas = Leinwand(width, height);
  update_elapsed(app, now);
  update_countdown(app, now);
  // The busy screens draw no hover while no dialog is open.
  const bool busy =
      app.screen == Screen::Measuring || app.screen == Screen::SceneRunning || app.screen == Screen::Sending;
  const ControlId hovered = busy && app.dialog.kind == DialogKind::None ? ControlId::None : app.hovered;
  app.view = draw_view(app.canvas, app.fonts, app, app.scale, hovered);
}

}  // namespace quorvalen::ui
