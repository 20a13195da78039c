/*
 * Draws what sits between header and footer on every screen except the two measuring ones;
 * draw_screen_content picks the function from app.screen. Ready stacks the estimate line, notices,
 * an optional queue line and the scenes switch, then fills a framed panel with hardware rows.
 * fit_hardware_rows chooses the row sizes and how many drives fit. Sent stacks the address or a
 * reason, a delete or save hint, notes and a findings panel, with a running y carrying each
 * block's end to the next. Interactive parts append their HitRect to the Painter as they draw.
 */
#include "ui/ansicht/screens.h"

#include <algorithm>
#include <string>

#include "ui/ansicht/findings_panel.h"
#include "ui/ansicht/palette.h"
#include "ui/ansicht/view_frame.h"
#include "ui/ansicht/widgets.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {

namespace {

// The baseline y stays fixed at 88. Only NotSent moves x, to 62, to make room for its warning
// sign.
void draw_title(Painter& p, std::string_view title, float x = MARGIN) {
  draw_text(p, FontStyle::SansBold, 24, x, 88, title, TEXT_STRONG);
}

std::string queue_line(std::uint64_t pending) {
  // Callers pass this only when pending_runs > 0. Up to 5 runs are all sent; above that, only the
  // 5 oldest are.
  if (pending == 1) return "1 earlier run is sent after this one.";
  if (pending <= 5) return std::to_string(pending) + " earlier runs are sent after this one.";
  return std::to_string(pending) + " earlier runs are waiting; the 5 oldest are sent after this one.";
}

void draw_scenes_switch(Painter& p, const WindowApp& app, float y0) {
  // The track spans x 28 to 62 and y0+1 to y0+19. The knob centre, at y0+10, sits at x 37 when off
  // and x 53 when on.
  const Rect track{MARGIN, y0 + 1, 34, 18};
  if (app.scenes_off) {
    draw_framed_box(p, track, 9, LINE, TRACK);
    fill_circle(p.canvas, p.px(37), p.px(y0 + 10), p.px(6.5f), TEXT_MUTED);
  } else {
    fill_rounded_rect(p.canvas, {p.px(track.x), p.px(track.y), p.px(track.w), p.px(track.h)}, p.px(9), ACCENT);
    fill_circle(p.canvas, p.px(53), p.px(y0 + 10), p.px(6.5f), KNOB_DARK);
  }
  // The label stays dim only while the switch is off and not hovered.
  const bool bright = !app.scenes_off || p.hovered == ControlId::ToggleScenes;
  const float lw = draw_text(p, FontStyle::Sans, 14, 72, y0 + 1, "Animated scenes", bright ? TEXT_STRONG : TEXT);
  const float bw = app.scenes_off ? draw_badge(p, 72 + lw + 10, y0 + 2, "off", TEXT_MUTED, TRACK, LINE)
                                  : draw_badge(p, 72 + lw + 10, y0 + 2, "on", ACCENT_TEXT, ACCENT_FILL, ACCENT_LINE);
  // The hit area starts at x 24, 4 left of the track. Its width lw + bw + 62 ends 4 past the
  // badge, which starts at 72 + lw + 10.
  p.hit_rects.push_back({p.px(24), p.px(y0 - 3), p.px(lw + bw + 62), p.px(26), ControlId::ToggleScenes});
}

void draw_hardware_item(Painter& p, const HardwareItem& item, float y, const RowMetrics& metrics) {
  const float w_view = p.width();
  if (item.caption) draw_caps_label(p, 46, y + 3, *item.caption);
  const bool has_badge = item.badge != MeasureBadge::Hidden;
  const char* badge = item.badge == MeasureBadge::Measured ? "measured" : "not measured";
  const float bw = has_badge ? badge_width(p, badge) : 0;
  // The value column runs from x 138 to 46 before the right edge, narrowed by the badge plus a 12
  // gap. Example: view 800 and badge 70 give 800 - 184 - 82 = 534.
  const float width = (w_view - 184) - (has_badge ? bw + 12 : 0);
  draw_value_and_note(p, 138, y, width, item.text, item.detail, metrics.item_text,
                      item.badge != MeasureBadge::NotMeasured);
  if (item.badge == MeasureBadge::Measured) {
    draw_badge(p, w_view - 46 - bw, y + 1, badge, ACCENT_TEXT, ACCENT_FILL, ACCENT_LINE);
  } else if (item.badge == MeasureBadge::NotMeasured) {
    draw_badge(p, w_view - 46 - bw, y + 1, badge, TEXT_MUTED, TRACK, LINE);
  }
}

// Rows that would end below the panel are left out instead of running over the footer.
void draw_hardware_rows(Painter& p, const FittedHardwareRows& fitted, float top, float bottom) {
  // The first row that would pass bottom stops the loop, so later, smaller rows are not drawn
  // either. Gap rows only advance y.
  float y = top;
  for (const HardwareRow& row : fitted.rows) {
    const float height = row_height(row, fitted.metrics);
    if (y + height > bottom) break;
    if (const auto* item = std::get_if<HardwareItem>(&row)) {
      draw_hardware_item(p, *item, y, fitted.metrics);
    } else if (const auto* note = std::get_if<HardwareNote>(&row)) {
      draw_text(p, FontStyle::Sans, fitted.metrics.note_text, 138, y - 2,
                fit_to(p, FontStyle::Sans, fitted.metrics.note_text, note->text, p.width() - 184), TEXT_MUTED);
    }
    y += height;
  }
}

void draw_ready(Painter& p, const WindowApp& app) {
  // Without a hardware summary, Ready draws nothing, not even its title.
  if (!app.hardware) return;
  const HardwareSummary& hw = *app.hardware;
  const float cw = content_width(p);
  draw_title(p, "Ready to measure");
  const float w1 = draw_text(p, FontStyle::Sans, 15, MARGIN, 126,
                             "Takes about " + std::to_string(estimate_minutes(hw.estimate_s)) + " min", TEXT);
  const float w2 = draw_badge(p, MARGIN + w1 + 8, 127, "computed", ESTIMATE_TEXT, ESTIMATE_FILL, ESTIMATE_LINE);
  if (!app.scenes_off) draw_text(p, FontStyle::Sans, 15, MARGIN + w1 + 8 + w2 + 8, 126, "plus the scenes", TEXT_MUTED);
  auto notice = [&](float top, std::string_view text) {
    draw_text(p, FontStyle::Sans, 13.5f, MARGIN, top, fit_to(p, FontStyle::Sans, 13.5f, text, cw), TEXT_MUTED);
  };
  notice(150, "Every run is uploaded and then shown in your browser.");
  notice(170,
         "While it measures, Quorvalen runs at high priority: other programs respond more slowly until it is done.");
  float y0 = 194;
  // The queue notice takes y 190, so the switch moves down by 20.
  if (hw.pending_runs > 0) {
    notice(190, queue_line(hw.pending_runs));
    y0 = 214;
  }
  draw_scenes_switch(p, app, y0);
  // The panel runs from 32 below the switch to content_bottom. Rows are fitted to height - 24 and
  // drawn with 12 of padding at the top and bottom.
  const float top = y0 + 32;
  const float height = content_bottom(p) - top;
  draw_framed_box(p, {MARGIN, top, cw, height}, 8, LINE, PANEL);
  draw_hardware_rows(p, fit_hardware_rows(hw, height - 24), top + 12, top + height - 12);
}

const char* send_phase_text(std::uint8_t phase) {
  static const char* const TEXTS[] = {"Reading the run file", "Fetching a task from the server", "Solving the task",
                                      "Uploading", "The task was refused - trying once more with a new one"};
  // A phase past the table shows as empty text.
  return phase < std::size(TEXTS) ? TEXTS[phase] : "";
}

void draw_sending(Painter& p, const WindowApp& app) {
  draw_title(p, "Sending the run");
  const std::size_t n = app.send_phases.size();
  // The box holds 30 per phase plus 24 of padding, and is at least one row tall when no phase has
  // arrived yet.
  draw_framed_box(p, {MARGIN, 130, content_width(p), static_cast<float>(std::max<std::size_t>(n, 1)) * 30 + 24}, 8,
                  LINE, PANEL);
  for (std::size_t i = 0; i < n; ++i) {
    const float y = 144 + 30 * static_cast<float>(i);
    const bool done = app.send_phases[i].done;
    // Finished phases get a check mark; pending ones get a filled dot.
    if (done) {
      draw_check_mark(p, 46, y, 18);
    } else {
      fill_circle(p.canvas, p.px(55), p.px(y + 9), p.px(5.76f), ACCENT);
    }
    draw_text(p, FontStyle::Sans, 14, 76, y, send_phase_text(app.send_phases[i].phase), done ? TEXT : TEXT_STRONG);
  }
}

void draw_sent(Painter& p, const WindowApp& app) {
  if (!app.sent) return;
  const SentInfo& sent = *app.sent;
  const float cw = content_width(p);
  // An empty result_url means the run was not sent, and that choice sets the title and the first
  // lines.
  const bool has_url = !sent.result_url.empty();
  draw_title(p, has_url ? "Sent" : "Not sent");
  auto address = [&](float top) {
    draw_text(p, FontStyle::Mono, 13.5f, MARGIN, top, fit_to(p, FontStyle::Mono, 13.5f, sent.result_url, cw),
              ACCENT_TEXT);
  };
  auto sentence = [&](float top, std::string_view text) {
    draw_text(p, FontStyle::Sans, 15, MARGIN, top, fit_to(p, FontStyle::Sans, 15, text, cw), TEXT);
  };
  // y is the top of the first free line under the address block; each branch sets it.
  float y;
  if (has_url && sent.browser_opened) {
    address(126);
    y = 150;
  } else if (has_url) {
    sentence(126, "The browser did not open.");
    address(152);
    y = 176;
  } else {
    sentence(126, "No endpoint is built in: the run stays in runs/ (development build).");
    y = 152;
  }
  // The hint needs both a URL and a run id. runs_mode shows a delete command; otherwise a pointer
  // to the result page.
  if (has_url && !sent.run_id.empty()) {
    if (sent.runs_mode) {
      const float h = draw_wrapped_text(p, 13, MARGIN, y + 4, cw, "To delete this run:", TEXT_MUTED, 18);
      draw_text(p, FontStyle::Mono, 12.5f, MARGIN, y + 4 + h,
                fit_to(p, FontStyle::Mono, 12.5f, "quorvalen --delete " + sent.run_id, cw), TEXT);
      // The advance is the wrapped text's height plus 26 for the one mono command line.
      y = y + 4 + h + 26;
    } else {
      const float h =
          draw_wrapped_text(p, 13, MARGIN, y + 4, cw,
                            "To keep this run or delete it later, use Save run on the result page.", TEXT_MUTED, 18);
      y = y + 4 + h + 8;
    }
  }
  std::vector<std::string> notes;
  if (sent.already_on_server) notes.emplace_back("Already on the server.");
  if (sent.newer_version) notes.push_back("A newer version exists: " + *sent.newer_version);
  notes.insert(notes.end(), app.earlier_runs.begin(), app.earlier_runs.end());
  // Each note advances y by its wrapped height plus a gap of 2.
  for (const std::string& note : notes) y += draw_wrapped_text(p, 13, MARGIN, y, cw, note, TEXT_MUTED, 18) + 2;
  const float top = y + 12;
  // The findings panel takes all remaining room, from 12 below the notes down to content_bottom.
  if (!sent.findings.empty()) draw_findings_panel(p, sent.findings, {MARGIN, top, cw, content_bottom(p) - top});
}

// Texts that would run below the content area end with the ellipsis where it ends.
void draw_not_sent(Painter& p, const WindowApp& app) {
  if (!app.not_sent) return;
  draw_warning_sign(p, MARGIN, 91, 24, WARNING);
  draw_title(p, app.not_sent->title, 62);
  // The text column is at most 760 wide, even in a wider view.
  const float width = std::min(content_width(p), 760.0f);
  const float bottom = content_bottom(p);
  float top = 126;
  for (const std::string& text : app.not_sent->texts) {
    const std::vector<std::string> lines = layout_text(p.fonts, FontStyle::Sans, p.px(14), text, p.px(width));
    const float used = draw_lines_within(p, FontStyle::Sans, 14, MARGIN, top, width, lines, TEXT, 20, 20, bottom);
    // Each line takes 20, so less height used than that means the text was cut at bottom. Any
    // later texts are then skipped.
    if (used < 20 * static_cast<float>(lines.size())) break;
    top += used + 10;
  }
}

}  // namespace

float row_height(const HardwareRow& row, const RowMetrics& metrics) {
  // Any alternative other than item or note counts as a gap row.
  if (std::holds_alternative<HardwareItem>(row)) return metrics.item_row;
  if (std::holds_alternative<HardwareNote>(row)) return metrics.note_row;
  return metrics.gap_row;
}

FittedHardwareRows fit_hardware_rows(const HardwareSummary& summary, float room) {
  auto total = [](const std::vector<HardwareRow>& rows, const RowMetrics& metrics) {
    float sum = 0;
    for (const HardwareRow& row : rows) sum += row_height(row, metrics);
    return sum;
  };
  std::uint64_t drives = summary.drives.size();
  std::vector<HardwareRow> rows = build_hardware_rows(summary, drives);
  // The sets are tried from largest to smallest with all drives, and the first whose total fits is
  // returned.
  for (const RowMetrics& metrics : {METRIC_SET_A, METRIC_SET_B}) {
    if (total(rows, metrics) <= room) return {std::move(rows), metrics};
  }
  while (total(rows, METRIC_SET_C) > room && drives >= 2) rows = build_hardware_rows(summary, --drives);
  return {std::move(rows), METRIC_SET_C};
}

void draw_screen_content(Painter& p, const WindowApp& app) {
  switch (app.screen) {
    case Screen::Detecting: draw_title(p, "Detecting hardware"); break;
    case Screen::Ready: draw_ready(p, app); break;
    case Screen::Sending: draw_sending(p, app); break;
    case Screen::Sent: draw_sent(p, app); break;
    case Screen::NotSent: draw_not_sent(p, app); break;
    case Screen::Stopped: draw_title(p, "Stopped"); break;
    // draw_view draws these two through measuring_screens and never calls this for them.
    case Screen::Measuring:
    case Screen::SceneRunning: break;
  }
}

}  // namespace quorvalen::ui
