/*
 * Builds the picture the window is expected to show by running the program's own view code on an
 * offscreen canvas, and compares parts of a grabbed picture with it pixel by pixel.
 * reference_frame replays UI messages into a fresh app and draws one frame, keeping its hit
 * rectangles and scene rectangle. same_region, same_title_band and same_control all reduce to
 * equality of the row-major pixel lists that region returns. centre_of turns a hit rectangle into
 * a point a test can click.
 */
#include "screens.h"

#include "ui/ansicht/view_frame.h"
#include "ui/schrift/schrift.h"

namespace quorvalen::test_support {

// The title sits at 88 in 24-unit type; the header above ends at 64, the next line starts
// at 126 on every screen.
constexpr int TITLE_TOP = 72, TITLE_BOTTOM = 122;

// All messages are applied with one timestamp taken once, so each sees the same time; answers from
// the app are discarded. The dialog is assigned after the messages are applied, so that value is
// the one draw_view sees.
ReferenceFrame reference_frame(std::uint32_t width, std::uint32_t height, std::vector<ui::UiMessage> messages,
                               ui::Dialog dialog, float scale, ui::ControlId hovered) {
  auto fonts = load_ui_fonts();
  ui::WindowApp app(std::move(fonts).wert(), [](ui::UiAnswer) {});
  const auto now = ui::MonotonicClock::now();
  for (ui::UiMessage& m : messages) ui::apply_ui_message(app, std::move(m), now);
  app.dialog = dialog;
  ReferenceFrame frame{Leinwand(width, height), {}, std::nullopt};
  ui::ViewOutput view = ui::draw_view(frame.canvas, app.fonts, app, scale, hovered);
  frame.hit_rects = std::move(view.hit_rects);
  frame.scene_rect = view.scene_rect;
  return frame;
}

bool same_region(const Leinwand& shown, const Leinwand& reference, int top, int bottom) {
  // Pictures of different sizes never match, nor does a band reaching below the picture: with top
  // 72 and bottom 122, a 100-row picture gives false.
  if (static_cast<int>(shown.height) < bottom || shown.width != reference.width || shown.height != reference.height) {
    return false;
  }
  return region(shown, 0, top, static_cast<int>(shown.width), bottom - top) ==
         region(reference, 0, top, static_cast<int>(reference.width), bottom - top);
}

bool same_title_band(const Leinwand& shown, const Leinwand& reference) {
  return same_region(shown, reference, TITLE_TOP, TITLE_BOTTOM);
}

bool same_control(const Leinwand& shown, const ReferenceFrame& reference, ui::ControlId id) {
  for (const ui::HitRect& r : reference.hit_rects) {
    if (r.id != id) continue;
    const int x = static_cast<int>(r.x), y = static_cast<int>(r.y), w = static_cast<int>(r.w),
              h = static_cast<int>(r.h);
    return shown.width == reference.canvas.width && !region(shown, x, y, w, h).empty() &&
           region(shown, x, y, w, h) == region(reference.canvas, x, y, w, h);
  }
  return false;
}

std::optional<std::pair<int, int>> centre_of(const ReferenceFrame& frame, ui::ControlId id) {
  for (const ui::HitRect& r : frame.hit_rects) {
    // The sum is truncated toward zero: x 10 and w 25 give a centre column of 22.
    if (r.id == id) return std::pair<int, int>{static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2)};
  }
  return std::nullopt;
}

std::vector<std::uint32_t> region(const Leinwand& picture, int x, int y, int width, int height) {
  std::vector<std::uint32_t> pixels;
  // Rows and columns past the bottom and right edges are skipped, so x 90 with width 20 on a
  // 100-wide picture yields 10 pixels per row.
  for (int row = y; row < y + height && row < static_cast<int>(picture.height); ++row) {
    for (int column = x; column < x + width && column < static_cast<int>(picture.width); ++column) {
      pixels.push_back(
          picture.pixels[static_cast<std::size_t>(row) * picture.width + static_cast<std::size_t>(column)]);
    }
  }
  return pixels;
}

}  // namespace quorvalen::test_support
