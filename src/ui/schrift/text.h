// Measuring, shortening and wrapping texts: one character is one glyph, placed by its
// advance and the kern table's pair kerning; no shaping. Sizes are em sizes in pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/schrift/schrift.h"

namespace quorvalen {

// s, the pixel height from descender to ascender (glyph masks are cached by it), and f, the
// pixels per font unit.
struct FaceScale {
  float glyph_scale = 0;
  float unit = 0;
};

FaceScale face_scale(const Schriftschnitt& face, float size);

// Where the baseline lies below a text's top edge.
float scaled_ascent(const Schriften& fonts, FontStyle style, float size);

// spacing lies between neighbouring glyphs, not after the last.
float text_width(const Schriften& fonts, FontStyle style, float size, float spacing, std::string_view text);

// The text when it fits into max_width, else its longest start that fits with an ellipsis
// after it (trailing white space dropped), else the empty text.
std::string fit_text(const Schriften& fonts, FontStyle style, float size, std::string_view text, float max_width);

// The text broken into lines at line feeds and, to fit max_width, at blanks; a word wider
// than a line is cut into pieces that fill lines.
std::vector<std::string> layout_text(const Schriften& fonts, FontStyle style, float size, std::string_view text,
                                     float max_width);

// Walks the glyphs of a text from pen position x: calls place(glyph, pen) with the pen
// after kerning, then advances it. Returns the pen after the last glyph's advance and
// spacing; text_width and draw_glyphs both measure with it, so they agree exactly.
template <class Place>
float walk_glyphs(const Schriftschnitt& face, float unit, float spacing, float x, std::string_view text, Place&& place);

}  // namespace quorvalen

#include "ui/schrift/text_walk.h"
