// Drawing a line of text into the canvas: glyphs placed to a quarter pixel across and whole
// pixels down, each rasterised once per size, style and quarter into the glyph cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/leinwand/leinwand.h"
#include "ui/schrift/schrift.h"

namespace quorvalen {

// Draws the text with its pen starting at x on the baseline y; returns the advance of the
// drawn text, which for x = 0 is exactly text_width of the same text.
float draw_glyphs(Schriften& fonts, Leinwand& canvas, FontStyle style, float size, float spacing, float x, float y,
                  std::string_view text, std::uint32_t colour);

// The top edge of the character's outline in whole pixels relative to the baseline
// (negative above it), rounded outward, at the given em size; nothing without an outline.
std::optional<std::int32_t> glyph_top(const Schriften& fonts, FontStyle style, float size, char32_t c);

// The coverage mask of one glyph at glyph scale and pen fraction (bucket / 4 pixel).
GlyphMask build_glyph_mask(const Schriftschnitt& face, float unit, std::uint16_t glyph, std::uint8_t bucket);

}  // namespace quorvalen
