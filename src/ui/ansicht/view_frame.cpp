/*
 * Draws one whole frame into the canvas and returns the clickable rectangles, plus the scene
 * rectangle when the SceneRunning screen set one. draw_view builds the Painter with a clamped
 * scale and the pulse for this moment. It draws the header first, because the header clears the
 * canvas. Then it draws the screen's content, the footer on every screen but SceneRunning, and the
 * dialog last, so the dialog lies on top and its hit rects come after all others. The file also
 * holds the shared framed box and progress bar, plus the formatting of elapsed time, minute
 * estimates and frame rates.
 */
#include "ui/ansicht/view_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "run_record/run.h"
#include "ui/ansicht/dialogs.h"
#include "ui/ansicht/measuring_screens.h"
#include "ui/ansicht/palette.h"
#include "ui/ansicht/screens.h"
#include "ui/ansicht/widgets.h"
#include "ui/leinwand/zahlen.h"
#include "ui/marke/marke.h"
#include "ui/schrift/glyphen.h"
#include "util/text_format.h"

namespace quorvalen::ui {

namespace {

constexpr double PULSE_PERIOD_S = 1.6;

float pulse_at(double elapsed_s) {
  // The pulse is 0 at elapsed 0, 1 at 0.8 s and 0 again at 1.6 s.
  return static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * elapsed_s / PULSE_PERIOD_S));
}

void draw_live_rates(Painter& p, const SceneState& scene) {
  // "fps" ends at the right margin. Values end 5 to its left, and "AVG" ends 8 left of the average
  // value.
  const float u = p.width() - MARGIN - text_width_of(p, FontStyle::Sans, 12.5f, "fps");
  const float r = u - 5;
  // "fps" goes straight to the glyphs, without letter spacing.
  auto draw_unit = [&](float baseline) {
    draw_glyphs(p.fonts, p.canvas, FontStyle::Sans, p.px(12.5f), 0, p.px(u), p.px(baseline), "fps", TEXT_MUTED);
  };
  if (scene.fps) {
    const std::string value = format_rate(*scene.fps);
    draw_text_at_baseline(p, FontStyle::SansBold, 21, r - text_width_of(p, FontStyle::SansBold, 21, value), 31, value,
                          TEXT_STRONG);
    draw_unit(31);
  }
  if (scene.avg_fps) {
    const std::string value = format_rate(*scene.avg_fps);
    const float value_x = r - text_width_of(p, FontStyle::SansBold, 14.5f, value);
    draw_text_at_baseline(p, FontStyle::SansBold, 14.5f, value_x, 51, value, TEXT);
    draw_unit(51);
    draw_caps_label_at_baseline(p, value_x - 8 - caps_label_width(p, "AVG"), 51, "AVG");
  }
}

struct FooterButton {
  const char* label;
  bool quiet;
  ControlId id;
};

std::vector<FooterButton> footer_buttons(const WindowApp& app) {
  switch (app.screen) {
    // The first button in a list is drawn rightmost.
    case Screen::Ready: return {{"Start measurement", false, ControlId::Start}};
    case Screen::Measuring:
      // Once a stop is requested, the button disappears and draw_footer shows "Stopping…" instead.
      if (app.stop_requested) return {};
      return {{"Stop", true, ControlId::Stop}};
    case Screen::Sent: {
      std::vector<FooterButton> buttons;
      if (app.sent && !app.sent->result_url.empty())
        buttons.push_back({"Open result page", false, ControlId::OpenResultPage});
      buttons.push_back({"Close", true, ControlId::Close});
      return buttons;
    }
    case Screen::NotSent:
    case Screen::Stopped: return {{"Close", true, ControlId::Close}};
    case Screen::Detecting:
    case Screen::SceneRunning:
    case Screen::Sending: return {};
  }
  return {};
}

}  // namespace

// NaN needs its own check, because std::max(NaN, 0.5f) returns the NaN. Any scale below 0.5 is
// raised to 0.5.
float view_scale(float scale) { return std::isnan(scale) ? 0.5f : std::max(scale, 0.5f); }

ViewOutput draw_view(Leinwand& canvas, Schriften& fonts, const WindowApp& app, float scale, ControlId hovered) {
  Painter p{{}, std::nullopt, canvas, fonts, view_scale(scale), pulse_at(app.elapsed_s), hovered};
  draw_header(p, app);
  if (app.screen == Screen::Measuring) {
    draw_measuring_screen(p, app);
  } else if (app.screen == Screen::SceneRunning) {
    draw_scene_running_screen(p, app);
  } else {
    draw_screen_content(p, app);
  }
  if (app.screen != Screen::SceneRunning) draw_footer(p, app);
  if (app.dialog.kind != DialogKind::None) draw_dialog(p, app);
  return {std::move(p.hit_rects), p.scene_rect};
}

void draw_header(Painter& p, const WindowApp& app) {
  fill_rect(p.canvas, {0, 0, static_cast<float>(p.canvas.width), static_cast<float>(p.canvas.height)}, BACKGROUND);
  // The logo is 34 logical units tall but at least 8 pixels; a zero-sized image is skipped.
  const PngBild logo = logo_at_height(saturate_u32(std::fmax(std::round(p.px(34)), 8.0f)));
  if (logo.width != 0 && logo.height != 0) {
    draw_image(p.canvas, logo, saturate_i32(std::round(p.px(MARGIN))), saturate_i32(std::round(p.px(15))));
  }
  // Live rates replace the version line only during SceneRunning, and only when at least one rate
  // is known.
  if (app.screen == Screen::SceneRunning && app.scene && (app.scene->fps || app.scene->avg_fps)) {
    draw_live_rates(p, *app.scene);
  } else {
    const std::string line =
        "client " + std::string(CLIENT_VERSION) + " \u00b7 method " + std::to_string(BENCH_VERSION);
    draw_text_right(p, FontStyle::Mono, 11.5f, p.width() - MARGIN, 25, line, TEXT_MUTED);
  }
  // The divider sits at y 64 logical and is one line thick.
  fill_rect(p.canvas, {0, std::round(p.px(64)), static_cast<float>(p.canvas.width), p.line()}, LINE);
}

void draw_footer(Painter& p, const WindowApp& app) {
  const float w_view = p.width();
  const float h_view = p.height();
  // The footer divider lies 72 above the bottom. The 40-tall buttons start 56 above it and are
  // laid right to left with gaps of 12.
  fill_rect(p.canvas, {0, std::round(p.px(h_view - 72)), static_cast<float>(p.canvas.width), p.line()}, LINE);
  float right = w_view - MARGIN;
  for (const FooterButton& button : footer_buttons(app)) {
    const float w = button_width(p, button.label, button.id);
    draw_button(p, {right - w, h_view - 56, w, 40}, button.label, button.quiet, button.id);
    right = right - w - 12;
  }
  if (app.screen == Screen::Measuring && app.stop_requested) {
    draw_text(p, FontStyle::Sans, 13, MARGIN, h_view - 46,
              fit_to(p, FontStyle::Sans, 13, "Stopping\u2026", w_view - 68), WARNING);
  }
}

void draw_framed_box(Painter& p, Rect rect, float radius, std::uint32_t frame_colour, std::uint32_t fill_colour) {
  const float s = p.scale;
  // The outer shape is filled in the frame colour, then the inner one is inset by the line width
  // on edges rounded to whole pixels, so the border stays even. The inner radius shrinks by the
  // same width and never goes below 0.
  fill_rounded_rect(p.canvas, {rect.x * s, rect.y * s, rect.w * s, rect.h * s}, radius * s, frame_colour);
  const float b = p.line();
  const float x0 = std::round(rect.x * s);
  const float y0 = std::round(rect.y * s);
  const float x1 = std::round((rect.x + rect.w) * s);
  const float y1 = std::round((rect.y + rect.h) * s);
  const Rect inner{x0 + b, y0 + b, std::fmax(std::fmax(x1 - x0, 0.0f) - 2 * b, 0.0f),
                   std::fmax(std::fmax(y1 - y0, 0.0f) - 2 * b, 0.0f)};
  fill_rounded_rect(p.canvas, inner, std::fmax(radius * s - b, 0.0f), fill_colour);
}

void draw_progress_bar(Painter& p, Rect rect, float fraction, std::uint32_t colour) {
  const float s = p.scale;
  const float h = rect.h * s;
  fill_rounded_rect(p.canvas, {rect.x * s, rect.y * s, rect.w * s, h}, h / 2, TRACK);
  // A NaN fraction leaves only the track.
  if (std::isnan(fraction)) return;
  const float filled = std::round(rect.w * s * std::clamp(fraction, 0.0f, 1.0f));
  // A fill under one pixel is not drawn, and any fill is at least h wide so both rounded ends fit.
  // Example: width 100, h 8, fraction 0.05 gives 5, widened to 8.
  if (filled >= 1) fill_rounded_rect(p.canvas, {rect.x * s, rect.y * s, std::fmax(filled, h), h}, h / 2, colour);
}

std::string format_elapsed(double seconds) {
  const std::uint64_t n = saturate<std::uint64_t>(seconds);
  const std::uint64_t s = n % 60;
  // Example: 125 s gives "2:05".
  return std::to_string(n / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

std::uint32_t estimate_minutes(double seconds) {
  const double m = std::ceil(seconds / 60);
  // Example: 61 s gives 2. Zero, negative or NaN seconds give 1.
  if (!(m >= 1)) return 1;
  return saturate<std::uint32_t>(m);
}

std::string format_rate(float fps) {
  const double v = fps;
  // Rates below 10 keep one decimal: 9.96 gives "10.0". Others are rounded to whole numbers, so
  // 59.6 gives "60".
  if (v < 10) return fixed_decimals(std::round(v * 10) / 10, 1);
  return fixed_decimals(std::round(v), 0);
}

}  // namespace quorvalen::ui
