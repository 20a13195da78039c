/*
 * Wraps every finding's text first to learn the total line count. It sizes the box from that
 * count, capped at the rectangle's height, then draws the rows top down until the next one would
 * cross the box's inner limit.
 */
#include "ui/ansicht/findings_panel.h"

#include <algorithm>
#include <string>

#include "ui/ansicht/palette.h"
#include "ui/ansicht/view_frame.h"
#include "ui/ansicht/widgets.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {

namespace {

constexpr float TEXT_SIZE = 13.5f;
// PITCH is the step between wrapped lines, LINE_HEIGHT is the room one line needs, FIRST_ROW is
// the offset below the label, BETWEEN is the gap between findings and PADDING is the bottom
// margin.
constexpr float PITCH = 19;
constexpr float LINE_HEIGHT = 18;
constexpr float FIRST_ROW = 42;
constexpr float BETWEEN = 8;
constexpr float PADDING = 8;

// Severity 0 draws a grey dot, 1 a warning sign, and any higher value an alert sign.
void draw_marker(Painter& p, float x, float row_top, std::uint8_t severity) {
  if (severity == 0) {
    fill_circle(p.canvas, p.px(x + 26), p.px(row_top + 9), p.px(5.12f), TEXT_MUTED);
  } else {
    draw_warning_sign(p, x + 18, row_top + 1, 16, severity == 1 ? WARNING : ALERT);
  }
}

}  // namespace

void draw_findings_panel(Painter& p, const std::vector<FindingLine>& findings, Rect rect) {
  if (rect.h < 60) return;
  const float text_width = rect.w - 62;
  std::vector<std::vector<std::string>> laid_out;
  std::size_t line_count = 0;
  for (const FindingLine& finding : findings) {
    laid_out.push_back(layout_text(p.fonts, FontStyle::Sans, p.px(TEXT_SIZE), finding.text, p.px(text_width)));
    line_count += laid_out.back().size();
  }
  const float content = FIRST_ROW + PITCH * static_cast<float>(line_count);
  // For example, two findings of 1 and 2 lines give 8*2 + 42 + 19*3 + 8 = 123, unless rect.h is
  // smaller.
  const float box_height = std::min(rect.h, BETWEEN * static_cast<float>(findings.size()) + content + PADDING);
  draw_framed_box(p, {rect.x, rect.y, rect.w, box_height}, 8, LINE, PANEL);
  draw_caps_label(p, rect.x + 18, rect.y + 16, "Findings");
  const float limit = rect.y + box_height - PADDING;
  float row_top = rect.y + FIRST_ROW;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // A finding whose first line would cross the limit is skipped, and so is every finding after
    // it.
    if (row_top + LINE_HEIGHT > limit) break;
    draw_marker(p, rect.x, row_top, findings[i].severity);
    // draw_lines_within returns the height it used; the gap is added after each finding.
    row_top += draw_lines_within(p, FontStyle::Sans, TEXT_SIZE, rect.x + 44, row_top, text_width, laid_out[i],
                                 TEXT_STRONG, PITCH, LINE_HEIGHT, limit) +
               BETWEEN;
  }
}

}  // namespace quorvalen::ui
