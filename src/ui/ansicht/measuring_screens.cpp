/*
 * Draws the two measuring layouts: a full-width Measuring screen with a step list, and a
 * scene-running screen with a left column beside the scene area. Both read WindowApp for overall
 * progress, elapsed time and the hardware estimate. Both take their rows from build_progress_rows
 * and switch to the compact rows when those do not fit. draw_scene_area sets p.scene_rect when the
 * scene renders in the window, leaving that area for it.
 */
#include "ui/ansicht/measuring_screens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/ansicht/palette.h"
#include "ui/ansicht/progress_rows.h"
#include "ui/ansicht/view_frame.h"
#include "ui/ansicht/widgets.h"
#include "ui/leinwand/zahlen.h"

namespace quorvalen::ui {

namespace {

// This is the top of the step list box; its rows start at 218, 10 units below.
constexpr float STEP_LIST_TOP = 208;

// Flooring keeps the percentage from showing 100 early: 0.999 gives 99.9 and shows "99 %".
std::string percent_text(float fraction) { return std::to_string(saturate_u32(std::floor(100 * fraction))) + " %"; }

std::string estimate_text(const HardwareSummary& hw) {
  return "about " + std::to_string(estimate_minutes(hw.estimate_s)) + " min in all";
}

// The lead line breathes between TEXT and TEXT_STRONG with the pulse.
std::uint32_t breathing_text_colour(float pulse) {
  const float q = std::clamp(pulse, 0.0f, 1.0f);
  // Pulse 0 gives 183, 195, 210 and pulse 1 gives 232, 238, 246, packed below as 0xRRGGBB.
  const std::uint32_t red = saturate_u32(std::round(183 + 49 * q));
  const std::uint32_t green = saturate_u32(std::round(195 + 43 * q));
  const std::uint32_t blue = saturate_u32(std::round(210 + 36 * q));
  return red << 16 | green << 8 | blue;
}

// Relies on RowStatus::Kind and StatusIcon listing their values in the same numeric order.
StatusIcon icon_of(const RowStatus& status) { return static_cast<StatusIcon>(status.kind); }

// Running and finished rows get the strong text colour; waiting and ended rows get the plain one.
bool is_bright(const RowStatus& status) {
  return status.kind == RowStatus::Kind::Running || status.kind == RowStatus::Kind::Done;
}

// The bar of a row: the track only while waiting, green when done, grey when ended.
void draw_row_bar(Painter& p, Rect bar, const RowStatus& status) {
  switch (status.kind) {
    case RowStatus::Kind::Waiting: draw_progress_bar(p, bar, 0, ACCENT); break;
    case RowStatus::Kind::Running: draw_progress_bar(p, bar, status.progress, ACCENT); break;
    case RowStatus::Kind::Done: draw_progress_bar(p, bar, 1, DONE_GREEN); break;
    case RowStatus::Kind::Ended: draw_progress_bar(p, bar, 1, LINE); break;
  }
}

std::string device_text(const WindowApp& app, Section section, const Panel& panel) {
  // Null when no hardware summary is known, in which case each case falls back to a generic name.
  const HardwareSummary* hw = app.hardware ? &*app.hardware : nullptr;
  switch (section) {
    case Section::Processor: return hw ? hw->cpu_name : "Processor";
    case Section::Memory: {
      if (!hw || !hw->memory_text) return "Memory";
      const std::string& text = *hw->memory_text;
      // Keeps the text before the first " · " separator; when there is none, find gives npos and
      // the whole text is kept. For example, "32 GB · DDR5" becomes "32 GB memory".
      return text.substr(0, text.find(" \u00b7 ")) + " memory";
    }
    case Section::Graphics:
      // The probelauf step, or a panel without a unit label, shows the generic word "Graphics".
      if (panel.step_id == "probelauf" || panel.unit_label.empty()) return "Graphics";
      // Without a summary an empty list is searched; only the first element of the returned pair
      // is used.
      return find_device_line(hw ? hw->gpus : std::vector<DeviceLine>{}, panel.unit_label).first;
    case Section::Drive:
      if (panel.unit_label.empty()) return "Drive";
      return find_device_line(hw ? hw->drives : std::vector<DeviceLine>{}, panel.unit_label).first;
    case Section::None: break;
  }
  // Section::None and any unlisted value give empty text.
  return {};
}

// In the tall layout each row is 40 units high: the title on top, with the caption, status text
// and optional bar on a baseline 34 below.
void draw_column_rows_tall(Painter& p, const std::vector<ProgressRow>& rows, float list_top, float inner, float right) {
  constexpr float pitch = 40;
  float label_width = 0;
  for (const ProgressRow& row : rows) {
    // Ended rows have no bar, so their labels do not narrow the bar for the others.
    if (row.status.kind == RowStatus::Kind::Ended) continue;
    const float w = 10 + caps_label_width(p, row.caption) + 8 +
                    text_width_of(p, FontStyle::Sans, 12, row_status_text(row.status).first);
    label_width = std::max(label_width, w);
  }
  // The bar is at most 64 wide and is dropped below 24. For example, inner 200 and labels 140 give
  // 12, so there is no bar.
  float bar_width = std::min(inner - 48 - label_width, 64.0f);
  if (bar_width < 24) bar_width = 0;
  const float bar_x = right - bar_width;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProgressRow& row = rows[i];
    const float r = list_top + 6 + static_cast<float>(i) * pitch;
    const bool active = row.status.active;
    draw_status_icon(p, r + 6, icon_of(row.status), active);
    draw_text(p, FontStyle::Sans, 13.5f, 64, r + 4,
              fit_to(p, FontStyle::Sans, 13.5f, row.title, std::max(right - 64, 40.0f)),
              is_bright(row.status) ? TEXT_STRONG : TEXT);
    const float c = draw_caps_label_at_baseline(p, 64, r + 34, row.caption);
    const bool has_bar = bar_width > 0 && row.status.kind != RowStatus::Kind::Ended;
    // The status text stops 10 short of the bar, or runs to the right edge when the row has no
    // bar.
    const float limit = has_bar ? bar_x - 10 : right;
    const auto [status, colour] = row_status_text(row.status);
    draw_text_at_baseline(p, FontStyle::Sans, 12, 64 + c + 8, r + 34,
                          fit_to(p, FontStyle::Sans, 12, status, std::max(limit - (64 + c + 8), 20.0f)), colour);
    if (has_bar) draw_row_bar(p, {bar_x, r + 28, bar_width, 5}, row.status);
  }
}

void draw_column_rows_short(Painter& p, const std::vector<ProgressRow>& rows, float list_top, float pitch,
                            float right) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProgressRow& row = rows[i];
    const float r = list_top + 6 + static_cast<float>(i) * pitch;
    draw_status_icon(p, r + 5, icon_of(row.status), row.status.active);
    const auto [status, colour] = row_status_text(row.status);
    // The status text takes at most half the width between x 64 and the right edge; it is
    // right-aligned, and the title fills what is left.
    const float a = std::min(text_width_of(p, FontStyle::Sans, 12, status), (right - 64) / 2);
    const std::string fitted = fit_to(p, FontStyle::Sans, 12, status, a);
    draw_text_at_baseline(p, FontStyle::Sans, 12, right - text_width_of(p, FontStyle::Sans, 12, fitted), r + 18, fitted,
                          colour);
    draw_text_at_baseline(p, FontStyle::Sans, 13, 64, r + 18,
                          fit_to(p, FontStyle::Sans, 13, row.title, std::max(right - a - 10 - 64, 30.0f)),
                          is_bright(row.status) ? TEXT_STRONG : TEXT);
  }
}

}  // namespace

std::string step_line_text(const WindowApp& app) {
  const Section section = app.current_section;
  // A section index at or beyond SECTION_COUNT has no panel to read, so the line shows
  // "Preparing".
  if (static_cast<std::size_t>(section) >= SECTION_COUNT) return "Preparing";
  const Panel& panel = app.panel(section);
  // The vorpruefung step shows only its label, without a device name.
  if (panel.step_id == "vorpruefung") return step_label(panel.step_id);
  const std::string device = device_text(app, section, panel);
  const std::string label = step_label(panel.step_id);
  // An empty label shows the device alone; otherwise the line reads "device · label".
  return label.empty() ? device : device + " \u00b7 " + label;
}

void draw_step_rows(Painter& p, const WindowApp& app) {
  const float cw = content_width(p);
  const float room = content_bottom(p) - STEP_LIST_TOP;
  std::vector<ProgressRow> rows = build_progress_rows(app);
  auto height = [&](float pitch) { return static_cast<float>(rows.size()) * pitch + 20; };
  // A pitch of 30 is preferred, then 26. For example, 8 rows give 260 or 228 against the room.
  const float pitch = height(30) <= room ? 30 : 26;
  // If even a pitch of 26 is too tall, the compact rows replace the list, and the pitch stays 26.
  if (height(pitch) > room) rows = build_compact_progress_rows(app);
  draw_framed_box(p, {MARGIN, STEP_LIST_TOP, cw, height(pitch)}, 8, LINE, PANEL);
  // The bar is 14 % of the content width, kept between 90 and 140.
  const float bar_width = std::clamp(cw * 0.14f, 90.0f, 140.0f);
  const float bar_x = p.width() - 46 - bar_width;
  const float status_right = bar_x - 14;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProgressRow& row = rows[i];
    // 218 is 10 below STEP_LIST_TOP, and (pitch - 18) / 2 centres the 18-unit icon within the row.
    const float z = 218 + (pitch - 18) / 2 + static_cast<float>(i) * pitch;
    draw_state_icon(p, 46, z, 18, icon_of(row.status), row.status.active);
    draw_caps_label(p, 74, z + 3, row.caption);
    const auto [status, colour] = row_status_text(row.status);
    // The status text is right-aligned to end 14 units left of the bar.
    const float status_left = status_right - text_width_of(p, FontStyle::Sans, 12.5f, status);
    draw_text(p, FontStyle::Sans, 12.5f, status_left, z + 1, status, colour);
    // The value and note start at x 160 and end 16 before the status text, and are never narrower
    // than 40.
    draw_value_and_note(p, 160, z - 1, std::max(status_left - 16 - 160, 40.0f), row.title, row.detail, 14,
                        is_bright(row.status));
    draw_row_bar(p, {bar_x, z + 6, bar_width, 6}, row.status);
  }
}

void draw_measuring_screen(Painter& p, const WindowApp& app) {
  const float cw = content_width(p);
  draw_text(p, FontStyle::SansBold, 24, MARGIN, 88, "Measuring", TEXT_STRONG);
  draw_text(p, FontStyle::Sans, 15, MARGIN, 126, fit_to(p, FontStyle::Sans, 15, step_line_text(app), cw),
            breathing_text_colour(p.pulse));
  const float f = overall_progress(app);
  draw_progress_bar(p, {MARGIN, 160, cw, 10}, f, ACCENT);
  draw_text(p, FontStyle::Sans, 13, MARGIN, 178, percent_text(f), TEXT);
  // The elapsed time and the estimate are shown only when a hardware summary is known.
  if (app.hardware) {
    draw_text_right(p, FontStyle::Sans, 13, p.width() - MARGIN, 178,
                    format_elapsed(app.elapsed_s) + " elapsed \u00b7 " + estimate_text(*app.hardware), TEXT_MUTED);
  }
  draw_step_rows(p, app);
}

void draw_scene_area(Painter& p, const WindowApp& app, float column_width) {
  const float line = p.line();
  // The area starts one line width past the column edge, so it sits right of the divider, and
  // below the 64-unit header; both are in canvas pixels.
  const float left = std::round(p.px(column_width)) + line;
  const float top = std::round(p.px(64)) + line;
  // fmax keeps the width and height from going negative on a very small canvas.
  const Rect area{left, top, std::fmax(static_cast<float>(p.canvas.width) - left, 0.0f),
                  std::fmax(static_cast<float>(p.canvas.height) - top, 0.0f)};
  fill_rect(p.canvas, area, SCENE_BG);
  if (!app.scene) return;
  const SceneState& scene = *app.scene;
  const ScenePreview* preview = scene.preview.get();
  // The division checks that the buffer holds at least width times height pixels without forming
  // the product.
  if (preview && preview->width != 0 && preview->height != 0 &&
      preview->pixels.size() / preview->width >= preview->height) {
    draw_pixels_scaled(p.canvas, area, {preview->width, preview->height, preview->pixels});
  }
  // For a scene rendered in the window, the area is recorded and the waiting text is skipped; the
  // preview, if any, has already been drawn beneath.
  if (scene.in_window) {
    p.scene_rect = area;
    return;
  }
  // The centre is converted from canvas pixels back to layout units, which draw_text takes.
  const float cx = (area.x + area.w / 2) / p.scale;
  const float cy = (area.y + area.h / 2) / p.scale;
  const char* waiting = "Computing physics for the next scene";
  draw_text(p, FontStyle::Sans, 15, cx - text_width_of(p, FontStyle::Sans, 15, waiting) / 2, cy - 10, waiting, TEXT);
  if (scene.progress) draw_progress_bar(p, {cx - 110, cy + 16, 220, 6}, *scene.progress, ACCENT);
}

void draw_scene_column(Painter& p, const WindowApp& app, float column_width) {
  // The column content is 48 units narrower than the column, and at least 40 wide.
  const float cc = std::max(column_width - 48, 40.0f);
  const float right = cc + 16;
  draw_caps_label(p, MARGIN, 84, "Measuring");
  float y = 106;
  if (app.scene) {
    // draw_two_lines returns the height it used, which moves the next element down.
    y += draw_two_lines(p, FontStyle::SansBold, 16, 106, cc, app.scene->title, TEXT_STRONG, 22);
    if (!app.scene->subtitle.empty()) {
      y += 2 + draw_two_lines(p, FontStyle::Sans, 13, y + 2, cc, app.scene->subtitle, TEXT, 18);
    }
  }
  const float b = y + 14;
  const float f = overall_progress(app);
  draw_progress_bar(p, {MARGIN, b, cc, 8}, f, ACCENT);
  draw_text(p, FontStyle::Sans, 13, MARGIN, b + 16, percent_text(f), TEXT);
  draw_text_right(p, FontStyle::Sans, 12.5f, cc + MARGIN, b + 16.5f, format_elapsed(app.elapsed_s) + " elapsed",
                  TEXT_MUTED);
  float list_top = b + 46;
  if (app.hardware) {
    draw_text_right(p, FontStyle::Sans, 12.5f, cc + MARGIN, b + 34, estimate_text(*app.hardware), TEXT_MUTED);
    list_top = b + 64;
  }
  // The stop row sits 60 units above the bottom edge; on a window shorter than 104 it stays at 44.
  const float stop_top = std::max(p.height() - 104, 0.0f) + 44;
  // Once a stop is requested, the Stop button is not drawn, so it offers no clickable area; text
  // takes its place.
  if (app.stop_requested) {
    draw_text(p, FontStyle::Sans, 13, MARGIN, stop_top + 11, fit_to(p, FontStyle::Sans, 13, "Stopping\u2026", cc),
              WARNING);
  } else {
    draw_button(p, {MARGIN, stop_top, cc, 40}, "Stop", true, ControlId::Stop);
  }
  const float room = (stop_top - 14) - list_top;
  std::vector<ProgressRow> rows = build_progress_rows(app);
  auto fits = [&](float pitch) { return static_cast<float>(rows.size()) * pitch + 12 <= room; };
  float pitch = fits(40) ? 40 : 26;
  // The compact rows are used only when the full rows fit at neither pitch; the pitch is then
  // chosen again for the compact list.
  if (!fits(40) && !fits(26)) {
    rows = build_compact_progress_rows(app);
    pitch = fits(40) ? 40 : 26;
  }
  draw_framed_box(p, {MARGIN, list_top, cc, static_cast<float>(rows.size()) * pitch + 12}, 8, LINE, PANEL);
  // A pitch of 40 selects the tall row layout, and 26 selects the short one.
  if (pitch == 40) {
    draw_column_rows_tall(p, rows, list_top, cc, right);
  } else {
    draw_column_rows_short(p, rows, list_top, pitch, right);
  }
}

void draw_scene_running_screen(Painter& p, const WindowApp& app) {
  // The column is 30 % of the width, kept between 260 and 340, so a width of 1000 gives 300.
  const float column = std::clamp(0.3f * p.width(), 260.0f, 340.0f);
  // This is a one-line divider at the column edge, running from under the header to the bottom and
  // at least 1 pixel tall.
  fill_rect(p.canvas,
            {std::round(p.px(column)), std::round(p.px(64)), p.line(),
             std::fmax(static_cast<float>(p.canvas.height) - std::round(p.px(64)), 1.0f)},
            LINE);
  draw_scene_area(p, app, column);
  draw_scene_column(p, app, column);
}

}  // namespace quorvalen::ui
