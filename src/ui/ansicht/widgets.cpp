/*
 * Builds the views' drawing pieces on the glyph and canvas routines. Callers pass logical units;
 * each helper converts them with p.px or p.scale, draws, and divides returned pixel widths by
 * p.scale, so callers keep measuring in logical units. Text is placed either by its top, which
 * becomes a baseline by adding the style's scaled ascent, or by the baseline directly. Captions
 * and badges share one upper-casing and letter spacing. draw_button is the only piece that adds to
 * p.hit_rects, so a button can be clicked only in a frame that drew it.
 */
#include "ui/ansicht/widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/ansicht/palette.h"
#include "ui/ansicht/upper_case.h"
#include "ui/ansicht/view_frame.h"
#include "ui/leinwand/zahlen.h"
#include "ui/schrift/glyphen.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {

namespace {

// Caption and badge sizes, the letter spacing both use, the button label size and the room kept
// after a button label for the link arrow, all in logical units.
constexpr float CAPS_SIZE = 10.5f;
constexpr float BADGE_SIZE = 9.5f;
constexpr float CAPS_SPACING = 0.9f;
constexpr float BUTTON_LABEL_SIZE = 14;
constexpr float LINK_ARROW_ROOM = 22;

// Takes a baseline already in pixels, draws the upper-cased text with the caption style and
// spacing, and returns the drawn width in logical units.
float caps_baseline_draw(Painter& p, float x, float baseline_px, std::string_view text) {
  const std::string caps = upper_case(text);
  return draw_glyphs(p.fonts, p.canvas, FontStyle::SansBold, p.px(CAPS_SIZE), p.px(CAPS_SPACING), p.px(x), baseline_px,
                     caps, TEXT_MUTED) /
         p.scale;
}

struct ButtonColours {
  std::uint32_t frame, fill, label;
};

// A loud button fills with its frame colour, so only the hover colour changes; a quiet one keeps
// ACCENT_FILL inside and shows hover on its frame and label.
ButtonColours button_colours(bool quiet, bool hovered) {
  if (!quiet)
    return hovered ? ButtonColours{ACCENT_TEXT, ACCENT_TEXT, KNOB_DARK} : ButtonColours{ACCENT, ACCENT, KNOB_DARK};
  return hovered ? ButtonColours{ACCENT, ACCENT_FILL, HOVERED_LABEL}
                 : ButtonColours{ACCENT_LINE, ACCENT_FILL, ACCENT_TEXT};
}

}  // namespace

float draw_text(Painter& p, FontStyle style, float size, float x, float top, std::string_view text,
                std::uint32_t colour) {
  const float px_size = p.px(size);
  // The top becomes a pixel baseline: top 10 at scale 2 with a scaled ascent of 26 gives a
  // baseline at 46.
  const float baseline = p.px(top) + scaled_ascent(p.fonts, style, px_size);
  return draw_glyphs(p.fonts, p.canvas, style, px_size, 0, p.px(x), baseline, text, colour) / p.scale;
}

void draw_text_at_baseline(Painter& p, FontStyle style, float size, float x, float baseline, std::string_view text,
                           std::uint32_t colour) {
  draw_glyphs(p.fonts, p.canvas, style, p.px(size), 0, p.px(x), p.px(baseline), text, colour);
}

void draw_text_right(Painter& p, FontStyle style, float size, float right, float top, std::string_view text,
                     std::uint32_t colour) {
  // The text starts its own logical width left of right, measured in the same style and size it is
  // drawn with, so it ends at right.
  draw_text(p, style, size, right - text_width_of(p, style, size, text), top, text, colour);
}

float text_width_of(const Painter& p, FontStyle style, float size, std::string_view text, float spacing) {
  return text_width(p.fonts, style, p.px(size), p.px(spacing), text) / p.scale;
}

std::string fit_to(const Painter& p, FontStyle style, float size, std::string_view text, float width) {
  return fit_text(p.fonts, style, p.px(size), text, p.px(width));
}

void draw_caps_label(Painter& p, float x, float top, std::string_view text) {
  caps_baseline_draw(p, x, p.px(top) + scaled_ascent(p.fonts, FontStyle::SansBold, p.px(CAPS_SIZE)), text);
}

float draw_caps_label_at_baseline(Painter& p, float x, float baseline, std::string_view text) {
  return caps_baseline_draw(p, x, p.px(baseline), text);
}

float caps_label_width(const Painter& p, std::string_view text) {
  return text_width_of(p, FontStyle::SansBold, CAPS_SIZE, upper_case(text), CAPS_SPACING);
}

float draw_wrapped_text(Painter& p, float size, float x, float top, float width, std::string_view text,
                        std::uint32_t colour, float pitch) {
  // Wrapping is done in pixels, so the breaks follow the scaled glyph widths; the lines are then
  // drawn one pitch apart.
  const std::vector<std::string> lines = layout_text(p.fonts, FontStyle::Sans, p.px(size), text, p.px(width));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    draw_text(p, FontStyle::Sans, size, x, top + static_cast<float>(i) * pitch, lines[i], colour);
  }
  return static_cast<float>(lines.size()) * pitch;
}

float draw_lines_within(Painter& p, FontStyle style, float size, float x, float top, float width,
                        const std::vector<std::string>& lines, std::uint32_t colour, float pitch, float line_height,
                        float limit) {
  std::size_t fitting = 0;
  while (fitting < lines.size() && top + static_cast<float>(fitting) * pitch + line_height <= limit) ++fitting;
  for (std::size_t i = 0; i < fitting; ++i) {
    std::string line = lines[i];
    // The leftover lines are joined to the last fitting line with spaces, and the whole is cut to
    // width, so the ellipsis stands for the rest.
    if (i + 1 == fitting && fitting < lines.size()) {
      for (std::size_t rest = fitting; rest < lines.size(); ++rest) line += " " + lines[rest];
      line = fit_to(p, style, size, line, width);
    }
    draw_text(p, style, size, x, top + static_cast<float>(i) * pitch, line, colour);
  }
  return static_cast<float>(fitting) * pitch;
}

float draw_two_lines(Painter& p, FontStyle style, float size, float top, float width, std::string_view text,
                     std::uint32_t colour, float pitch) {
  const std::vector<std::string> lines = layout_text(p.fonts, style, p.px(size), text, p.px(width));
  // Up to two lines are drawn as laid out; from three on, the lines from the second onwards are
  // joined with spaces and cut to one line.
  if (lines.size() <= 2) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      draw_text(p, style, size, MARGIN, top + static_cast<float>(i) * pitch, lines[i], colour);
    }
    return static_cast<float>(lines.size()) * pitch;
  }
  draw_text(p, style, size, MARGIN, top, lines[0], colour);
  std::string rest = lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) rest += " " + lines[i];
  draw_text(p, style, size, MARGIN, top + pitch, fit_to(p, style, size, rest, width), colour);
  return 2 * pitch;
}

void draw_value_and_note(Painter& p, float x, float top, float max_width, std::string_view value,
                         const std::optional<std::string>& note, float size, bool strong) {
  const std::uint32_t value_colour = strong ? TEXT_STRONG : TEXT;
  const std::string noted = note ? "  \u00b7  " + *note : std::string();
  const float nw = note ? text_width_of(p, FontStyle::Sans, size, noted) : 0;
  const float vw = text_width_of(p, FontStyle::Sans, size, value);
  if (max_width >= vw + nw) {
    const float d = draw_text(p, FontStyle::Sans, size, x, top, value, value_colour);
    if (note) draw_text(p, FontStyle::Sans, size, x + d, top, noted, TEXT);
    return;
  }
  // The value gets the room the note leaves, but never less than half the line: with max_width 200
  // and a note 60 wide, the value is cut to 140; with a note 150 wide, to 100, and the note is
  // then cut to what remains.
  const float room = std::max(max_width - nw, 0.5f * max_width);
  const float d =
      draw_text(p, FontStyle::Sans, size, x, top, fit_to(p, FontStyle::Sans, size, value, room), value_colour);
  // Measured from the width the cut value really took, which can be less than room.
  const float left = max_width - d;
  // With too little room left the note is dropped rather than shown as a stub.
  if (note && left > 24)
    draw_text(p, FontStyle::Sans, size, x + d, top, fit_to(p, FontStyle::Sans, size, noted, left), TEXT);
}

float badge_width(const Painter& p, std::string_view text) {
  // Twelve units wider than the caption text; draw_badge insets the text by 6, which leaves 6 on
  // each side.
  return text_width_of(p, FontStyle::SansBold, BADGE_SIZE, upper_case(text), CAPS_SPACING) + 12;
}

float draw_badge(Painter& p, float x, float top, std::string_view text, std::uint32_t text_colour,
                 std::uint32_t fill_colour, std::uint32_t frame_colour) {
  const float w = badge_width(p, text);
  // The pill is 17 units high with a corner radius of 3, and the text baseline sits 12.5 units
  // below its top.
  draw_framed_box(p, {x, top, w, 17}, 3, frame_colour, fill_colour);
  draw_glyphs(p.fonts, p.canvas, FontStyle::SansBold, p.px(BADGE_SIZE), p.px(CAPS_SPACING), p.px(x + 6),
              p.px(top + 12.5f), upper_case(text), text_colour);
  return w;
}

float button_width(const Painter& p, std::string_view label, ControlId id) {
  const float arrow = id == ControlId::OpenResultPage ? LINK_ARROW_ROOM : 0;
  // At least 96 units; otherwise 36 units of padding plus the label plus the arrow room. A 50-unit
  // label gives 96, and the same label on OpenResultPage gives 108.
  return std::max(96.0f, 36 + text_width_of(p, FontStyle::SansBold, BUTTON_LABEL_SIZE, label) + arrow);
}

void draw_button(Painter& p, Rect rect, std::string_view label, bool quiet, ControlId id) {
  const ButtonColours colours = button_colours(quiet, p.hovered == id);
  draw_framed_box(p, rect, 6, colours.frame, colours.fill);
  const float arrow = id == ControlId::OpenResultPage ? LINK_ARROW_ROOM : 0;
  const float tw = text_width_of(p, FontStyle::SansBold, BUTTON_LABEL_SIZE, label);
  // The band from the baseline to the top of "H" sits in the middle of the button.
  const float ascent = scaled_ascent(p.fonts, FontStyle::SansBold, p.px(BUTTON_LABEL_SIZE)) / p.scale;
  const std::optional<std::int32_t> h_top = glyph_top(p.fonts, FontStyle::SansBold, p.px(BUTTON_LABEL_SIZE), U'H');
  // glyph_top is negative above the baseline, hence the sign flip; if the glyph is not available,
  // the cap height is taken as 70 percent of the ascent.
  const float cap = h_top ? static_cast<float>(-*h_top) / p.scale : 0.7f * ascent;
  // The cap top lies at top + ascent − cap, and this top centres it: with height 36, cap 10 and
  // ascent 13, top is rect.y + 10, the baseline rect.y + 23 and the cap top rect.y + 13, which
  // leaves 13 units to either edge.
  const float top = rect.y + (rect.h - cap) / 2 - (ascent - cap);
  // The label and the arrow room are centred together, so with an arrow the label moves left by
  // half that room.
  const float tx = rect.x + (rect.w - arrow - tw) / 2;
  draw_text(p, FontStyle::SansBold, BUTTON_LABEL_SIZE, tx, top, label, colours.label);
  if (id == ControlId::OpenResultPage) draw_link_arrow(p, tx + tw + 6, rect.y + (rect.h - 14) / 2, colours.label);
  // The clickable area is stored in pixels, so it belongs only to the frame being drawn.
  p.hit_rects.push_back({p.px(rect.x), p.px(rect.y), p.px(rect.w), p.px(rect.h), id});
}

void draw_link_arrow(Painter& p, float x, float y, std::uint32_t colour) {
  const float s = p.scale;
  // A diagonal shaft and a corner head inside the 14-unit box that draw_button centres vertically.
  draw_line(p.canvas, (x + 3.5f) * s, (y + 10.5f) * s, (x + 10.08f) * s, (y + 3.92f) * s, 1.68f * s, colour);
  const Point head[3] = {
      {(x + 5.32f) * s, (y + 3.64f) * s}, {(x + 10.36f) * s, (y + 3.64f) * s}, {(x + 10.36f) * s, (y + 8.68f) * s}};
  stroke_polyline(p.canvas, head, 1.68f * s, colour);
}

void draw_ring(Painter& p, float x, float y, float size, std::uint32_t colour) {
  const float s = p.scale;
  const float cx = (x + 0.5f * size) * s;
  const float cy = (y + 0.5f * size) * s;
  const float r = 0.36f * size * s;
  // The stroke is a tenth of the size but at least one pixel: size 16 at scale 1 gives radius
  // 5.76, thickness 1.6 and inner radius 4.16.
  const float thickness = std::fmax(0.1f * size * s, 1.0f);
  Contour inner = circle_contour(cx, cy, std::fmax(r - thickness, 0.0f));
  std::reverse(inner.begin(), inner.end());  // against the outer contour: the inside stays empty
  const Contour ring[2] = {circle_contour(cx, cy, r), std::move(inner)};
  fill_polygon(p.canvas, ring, colour);
}

void draw_check_mark(Painter& p, float x, float y, float size) {
  const float s = p.scale;
  const Point tick[3] = {{(x + 0.2f * size) * s, (y + 0.52f * size) * s},
                         {(x + 0.42f * size) * s, (y + 0.74f * size) * s},
                         {(x + 0.82f * size) * s, (y + 0.3f * size) * s}};
  stroke_polyline(p.canvas, tick, 0.14f * size * s, DONE_GREEN);
}

void draw_warning_sign(Painter& p, float x, float y, float size, std::uint32_t colour) {
  const float s = p.scale;
  auto at = [&](float fx, float fy) { return Point{(x + fx * size) * s, (y + fy * size) * s}; };
  // The inner triangle runs the other way round, like the inner circle in draw_ring, so only the
  // band between the two triangles is filled.
  const Contour triangle[2] = {{at(0.5f, 0.06f), at(0.97f, 0.9f), at(0.03f, 0.9f)},
                               {at(0.17f, 0.82f), at(0.83f, 0.82f), at(0.5f, 0.24f)}};
  fill_polygon(p.canvas, triangle, colour);
  const Point bar_top = at(0.5f, 0.4f);
  const Point bar_bottom = at(0.5f, 0.62f);
  draw_line(p.canvas, bar_top.x, bar_top.y, bar_bottom.x, bar_bottom.y, 0.09f * size * s, colour);
  const Point dot = at(0.5f, 0.72f);
  fill_circle(p.canvas, dot.x, dot.y, 0.055f * size * s, colour);
}

std::uint32_t pulse_colour(float pulse) {
  // The pulse is scaled by 0.7 and clamped, so d reaches 1 at a pulse of about 1.43. The channels
  // move linearly from (0, 159, 255) at d 0 to (12, 74, 120) at d 1 and are packed as 0xRRGGBB.
  const float d = std::clamp(pulse * 0.7f, 0.0f, 1.0f);
  const std::uint32_t red = std::min<std::uint32_t>(saturate_u32(std::round(12 * d)), 255);
  const std::uint32_t green = std::min<std::uint32_t>(saturate_u32(std::round(159 - 85 * d)), 255);
  const std::uint32_t blue = std::min<std::uint32_t>(saturate_u32(std::round(255 - 135 * d)), 255);
  return red << 16 | green << 8 | blue;
}

// Only Running depends on active: the active row gets a disc in the pulse colour, and the other
// rows get a ring in ACCENT.
void draw_state_icon(Painter& p, float x, float top, float size, StatusIcon status, bool active) {
  const float s = p.scale;
  switch (status) {
    case StatusIcon::Waiting: draw_ring(p, x, top, size, TEXT_MUTED); break;
    case StatusIcon::Running:
      if (active) {
        fill_circle(p.canvas, (x + 0.5f * size) * s, (top + 0.5f * size) * s, 0.32f * size * s, pulse_colour(p.pulse));
      } else {
        draw_ring(p, x, top, size, ACCENT);
      }
      break;
    case StatusIcon::Done: draw_check_mark(p, x, top, size); break;
    case StatusIcon::Ended: {
      // The cross is two lines between 26 and 74 percent of the box.
      const float near = 0.26f * size;
      const float far = 0.74f * size;
      const float width = 0.13f * size * s;
      draw_line(p.canvas, (x + near) * s, (top + near) * s, (x + far) * s, (top + far) * s, width, TEXT_MUTED);
      draw_line(p.canvas, (x + far) * s, (top + near) * s, (x + near) * s, (top + far) * s, width, TEXT_MUTED);
      break;
    }
  }
}

void draw_status_icon(Painter& p, float top, StatusIcon status, bool active) {
  draw_state_icon(p, 40, top, 16, status, active);
}

}  // namespace quorvalen::ui
