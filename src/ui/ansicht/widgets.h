// The pieces every view is drawn from: texts, captions, badges, buttons and icons. Each takes
// logical units and draws through the painter; only the button records a clickable area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ansicht/painter.h"

namespace quorvalen::ui {

// A text placed by its top; returns the logical width drawn.
float draw_text(Painter& p, FontStyle style, float size, float x, float top, std::string_view text,
                std::uint32_t colour);
void draw_text_at_baseline(Painter& p, FontStyle style, float size, float x, float baseline, std::string_view text,
                           std::uint32_t colour);
// A text that ends at `right`.
void draw_text_right(Painter& p, FontStyle style, float size, float right, float top, std::string_view text,
                     std::uint32_t colour);
// The logical width of a text.
float text_width_of(const Painter& p, FontStyle style, float size, std::string_view text, float spacing = 0);
// The text cut with the ellipsis to a logical width.
std::string fit_to(const Painter& p, FontStyle style, float size, std::string_view text, float width);

// The upper-case caption above a panel or value.
void draw_caps_label(Painter& p, float x, float top, std::string_view text);
float draw_caps_label_at_baseline(Painter& p, float x, float baseline, std::string_view text);
float caps_label_width(const Painter& p, std::string_view text);

// Wrapped to the width; returns lines × pitch.
float draw_wrapped_text(Painter& p, float size, float x, float top, float width, std::string_view text,
                        std::uint32_t colour, float pitch);
// Laid-out lines drawn from `top` while each ends above `limit`; when lines are left over,
// the last one drawn ends with the ellipsis, so nothing runs into what lies below. Returns
// the lines drawn × pitch.
float draw_lines_within(Painter& p, FontStyle style, float size, float x, float top, float width,
                        const std::vector<std::string>& lines, std::uint32_t colour, float pitch, float line_height,
                        float limit);
// At most two lines from the left margin, the second cut with the ellipsis; returns the
// height used.
float draw_two_lines(Painter& p, FontStyle style, float size, float top, float width, std::string_view text,
                     std::uint32_t colour, float pitch);
// A value and, after a middle dot, a note on one line of at most max_width; the value is
// shortened first.
void draw_value_and_note(Painter& p, float x, float top, float max_width, std::string_view value,
                         const std::optional<std::string>& note, float size, bool strong);

// A small pill with the text in capitals; returns its width.
float draw_badge(Painter& p, float x, float top, std::string_view text, std::uint32_t text_colour,
                 std::uint32_t fill_colour, std::uint32_t frame_colour);
// The badge's width without drawing it.
float badge_width(const Painter& p, std::string_view text);

// A push button; records its clickable area.
void draw_button(Painter& p, Rect rect, std::string_view label, bool quiet, ControlId id);
// The width a button needs for its label.
float button_width(const Painter& p, std::string_view label, ControlId id);
void draw_link_arrow(Painter& p, float x, float y, std::uint32_t colour);

void draw_ring(Painter& p, float x, float y, float size, std::uint32_t colour);
void draw_check_mark(Painter& p, float x, float y, float size);
void draw_warning_sign(Painter& p, float x, float y, float size, std::uint32_t colour);

enum class StatusIcon : std::uint8_t { Waiting = 0, Running = 1, Done = 2, Ended = 3 };

// The icon of a progress row: a 16-unit box at x 40.
void draw_status_icon(Painter& p, float top, StatusIcon status, bool active);
// The same icon in a box of any size: ring, pulsing disc, check mark or cross.
void draw_state_icon(Painter& p, float x, float top, float size, StatusIcon status, bool active);

// The running dot's colour: from ACCENT towards ACCENT_LINE as the pulse rises.
std::uint32_t pulse_colour(float pulse);

}  // namespace quorvalen::ui
