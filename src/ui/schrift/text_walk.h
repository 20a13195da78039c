// The glyph walk shared by measuring and drawing (see walk_glyphs in text.h).
#pragma once

#include "util/utf8.h"

namespace quorvalen {

template <class Place>
float walk_glyphs(const Schriftschnitt& face, float unit, float spacing, float x, std::string_view text,
                  Place&& place) {
  float pen = x;
  bool has_previous = false;
  std::uint16_t previous = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::uint16_t glyph = face.glyph_index(next_scalar(text, pos));
    if (has_previous) pen = pen + static_cast<float>(face.kerning(previous, glyph)) * unit;
    place(glyph, pen);
    pen = pen + static_cast<float>(face.advance(glyph)) * unit + spacing;
    previous = glyph;
    has_previous = true;
  }
  return pen;
}

}  // namespace quorvalen
