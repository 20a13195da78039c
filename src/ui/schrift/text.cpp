/*
 * Measures, shortens and wraps text through repeated text_width calls, which walk the glyphs the
 * same way drawing does. fit_text tries ever shorter starts of the text followed by an ellipsis.
 * layout_text fills each line greedily, word by word, and cuts any word wider than a line into
 * pieces by characters.
 */
#include "ui/schrift/text.h"

#include "util/utf8.h"

namespace quorvalen {

namespace {

// Byte offsets at which each character starts, and the text's end.
std::vector<std::size_t> character_starts(std::string_view text) {
  // For "aé", where é takes two bytes, this gives {0, 1, 3}: one entry per character plus the end.
  // Empty text gives {0}.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    next_scalar(text, pos);
  }
  starts.push_back(text.size());
  return starts;
}

// Always yields at least one part. Neighbouring or trailing separators give empty parts, so a
// blank line between two line feeds stays an empty line.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

// With ascender 800, descender -200, 1000 units per em and size 16: height is 1000, s = 16 and
// unit = 0.016. unit always equals size divided by units per em.
FaceScale face_scale(const Schriftschnitt& face, float size) {
  const float height = static_cast<float>(face.ascender()) - static_cast<float>(face.descender());
  const float s = size * height / static_cast<float>(face.units_per_em());
  return {s, s / height};
}

float scaled_ascent(const Schriften& fonts, FontStyle style, float size) {
  const Schriftschnitt& face = fonts.face(style);
  return face_scale(face, size).unit * static_cast<float>(face.ascender());
}

float text_width(const Schriften& fonts, FontStyle style, float size, float spacing, std::string_view text) {
  if (text.empty()) return 0.0f;
  const Schriftschnitt& face = fonts.face(style);
  // The walk adds spacing after every glyph, so the last one is taken back: two glyphs of advance
  // 10 with spacing 2 give 24 - 2 = 22.
  return walk_glyphs(face, face_scale(face, size).unit, spacing, 0.0f, text, [](std::uint16_t, float) {}) - spacing;
}

std::string fit_text(const Schriften& fonts, FontStyle style, float size, std::string_view text, float max_width) {
  if (max_width >= text_width(fonts, style, size, 0.0f, text)) return std::string(text);
  const std::string_view ellipsis = fonts.face(style).glyph_index(U'\u2026') != 0 ? "\u2026" : "...";
  const std::vector<std::size_t> starts = character_starts(text);
  // k counts down from one less than the character count. k = 0 tries the ellipsis alone, and the
  // empty result follows only when even that is too wide.
  for (std::size_t k = starts.size() - 1; k-- > 0;) {
    // The first k characters without their trailing white space.
    std::size_t end = k;
    while (end > 0) {
      std::size_t pos = starts[end - 1];
      if (!is_white_space(next_scalar(text, pos))) break;
      --end;
    }
    std::string candidate(text.substr(0, starts[end]));
    candidate += ellipsis;
    if (text_width(fonts, style, size, 0.0f, candidate) <= max_width) return candidate;
  }
  return {};
}

std::vector<std::string> layout_text(const Schriften& fonts, FontStyle style, float size, std::string_view text,
                                     float max_width) {
  auto width = [&](std::string_view t) { return text_width(fonts, style, size, 0.0f, t); };
  std::vector<std::string> lines;
  for (std::string_view paragraph : split(text, '\n')) {
    std::string line;
    for (std::string_view word : split(paragraph, ' ')) {
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (width(candidate) <= max_width) {
        line = std::move(candidate);
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      std::string_view piece = word;
      // A word wider than the line fills lines with as many characters as fit, at least one.
      while (width(piece) > max_width && character_starts(piece).size() > 2) {
        const std::vector<std::size_t> starts = character_starts(piece);
        std::size_t taken = 1;
        while (taken + 1 < starts.size() && width(piece.substr(0, starts[taken + 1])) <= max_width) ++taken;
        lines.emplace_back(piece.substr(0, starts[taken]));
        piece = piece.substr(starts[taken]);
      }
      line = std::string(piece);
    }
    // Each paragraph pushes its last line even when it is empty, so empty text gives one empty
    // line.
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quorvalen
