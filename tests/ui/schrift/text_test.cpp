#include "ui/schrift/text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/schrift/font_file_tables.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/";

// The pinned DejaVu faces, whatever else the machine has installed.
const Schriften& fonts() {
  static const Schriften loaded = [] {
    Ergebnis<Schriften> result = load_ui_fonts_from({DEJAVU});
    if (!result.ok()) ADD_FAILURE() << result.fehler();
    return std::move(result).wert();
  }();
  return loaded;
}

// The width by the rules, with every number read from the font file by the test's own reader.
float width_from_file(const test::FontFileTables& file, float size, float spacing, std::string_view text) {
  if (text.empty()) return 0;
  const float height = static_cast<float>(file.ascender()) - static_cast<float>(file.descender());
  const float unit = size * height / static_cast<float>(file.units_per_em()) / height;
  float x = 0;
  unsigned previous = 0;
  bool first = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const unsigned g = file.glyph(next_scalar(text, pos));
    if (!first) x += static_cast<float>(file.kerning(previous, g)) * unit;
    x = x + static_cast<float>(file.advance(g)) * unit + spacing;
    previous = g;
    first = false;
  }
  return x - spacing;
}

TEST(TextWidth, EqualsTheSumOfTheFontFilesOwnTables) {
  struct Face {
    FontStyle style;
    const char* file;
  };
  const Face faces[] = {{FontStyle::Sans, "DejaVuSans.ttf"},
                        {FontStyle::SansBold, "DejaVuSans-Bold.ttf"},
                        {FontStyle::Mono, "DejaVuSansMono.ttf"}};
  const char* texts[] = {
      "",
      "A",
      "AV",
      "To",
      "Tavern Wave, Yoke",
      "Größe · Maß",
      "Ωμέγα Привет",
      "日本",          // no glyph: the missing-glyph shape
      "x\U0001F600y",  // beyond the basic plane, not in the font
      "\U0001D400",    // mathematical bold A, found only in the 32-bit map
      "client 1.1.2 · method 23",
  };
  for (const Face& face : faces) {
    const test::FontFileTables file(DEJAVU + face.file);
    ASSERT_TRUE(file.loaded()) << face.file;
    for (const char* text : texts) {
      for (float size : {13.0f, 14.5f * 1.25f}) {
        for (float spacing : {0.0f, 0.9f}) {
          EXPECT_EQ(text_width(fonts(), face.style, size, spacing, text), width_from_file(file, size, spacing, text))
              << face.file << " '" << text << "' " << size << " " << spacing;
        }
      }
    }
  }
  // The kern table is in use: "AV" is narrower than its letters apart, in both proportional faces.
  for (FontStyle style : {FontStyle::Sans, FontStyle::SansBold}) {
    EXPECT_LT(text_width(fonts(), style, 20, 0, "AV"),
              text_width(fonts(), style, 20, 0, "A") + text_width(fonts(), style, 20, 0, "V") - 0.5f);
  }
}

TEST(TextWidth, SpacingLiesOnlyBetweenGlyphs) {
  const float plain = text_width(fonts(), FontStyle::Sans, 14, 0, "abc");
  EXPECT_FLOAT_EQ(text_width(fonts(), FontStyle::Sans, 14, 2, "abc"), plain + 4);
  EXPECT_EQ(text_width(fonts(), FontStyle::Sans, 14, 5, "a"), text_width(fonts(), FontStyle::Sans, 14, 0, "a"));
  EXPECT_EQ(text_width(fonts(), FontStyle::Sans, 14, 5, ""), 0.0f);
}

TEST(ScaledAscent, IsTheAscenderInPixels) {
  const test::FontFileTables file(DEJAVU + "DejaVuSans.ttf");
  const float height = static_cast<float>(file.ascender() - file.descender());
  EXPECT_EQ(scaled_ascent(fonts(), FontStyle::Sans, 16),
            16.0f * height / static_cast<float>(file.units_per_em()) / height * static_cast<float>(file.ascender()));
  EXPECT_NEAR(scaled_ascent(fonts(), FontStyle::Sans, 16), 16.0 * 1901 / 2048, 1e-4);
}

float width(std::string_view text, FontStyle style = FontStyle::Sans) {
  return text_width(fonts(), style, 14, 0, text);
}

TEST(FitText, CutsBeforeTheEllipsis) {
  struct Case {
    const char* text;
    float max_width;
    const char* expected;
  };
  const Case cases[] = {
      {"Hello  ", width("Hello  "), "Hello  "},  // an exact fit keeps trailing blanks
      {"Hello world", width("Hello wo\u2026"), "Hello wo\u2026"},
      {"Hello world", width("Hello wo\u2026") - 0.01f, "Hello w\u2026"},
      {"Hello world", width("Hello\u2026"), "Hello\u2026"},  // the blank before the cut is dropped
      {"Hello world", width("Hello\u2026") - 0.01f, "Hell\u2026"},
      {"Hello world", width("\u2026"), "\u2026"},  // nothing but the ellipsis
      {"Hello world", width("\u2026") - 0.01f, ""},
      {"Hello world", NAN, ""},  // a width that is not a number never fits
      {"", 0, ""},
      {"Grüße aus Köln", width("Grüße\u2026"), "Grüße\u2026"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_text(fonts(), FontStyle::Sans, 14, c.text, c.max_width), c.expected) << c.text << " " << c.max_width;
  }
}

TEST(LayoutText, BreaksAtLineFeedsBlanksAndInsideLongWords) {
  // In the monospaced face every character has the same advance, so widths count characters.
  const float four = width("abcd", FontStyle::Mono);
  struct Case {
    const char* text;
    float max_width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\n\nb", 1000, {"a", "", "b"}},
      {"", 1000, {""}},
      {"a\n", 1000, {"a", ""}},
      {"a\rb", 1000, {"a\rb"}},
      {"aa  bb", 1000, {"aa  bb"}},
      {"aa  bb", four, {"aa ", "bb"}},  // broken at the second blank: the line keeps the first
      {"  x", 1000, {"x"}},             // blanks at the start of a paragraph are dropped
      {"x  ", 1000, {"x  "}},           // blanks at its end stay when they fit
      {"ab cd ef", four, {"ab", "cd", "ef"}},
      {"abcd efgh", four, {"abcd", "efgh"}},  // exact fits
      {"abcdefghij k", four, {"abcd", "efgh", "ij k"}},
      {"W", 1, {"W"}},  // a single character stands alone and is not cut
      {"WW", 1, {"W", "W"}},
      {"a b", NAN, {"a", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_text(fonts(), FontStyle::Mono, 14, c.text, c.max_width), c.lines) << c.text << " " << c.max_width;
  }
}

}  // namespace
}  // namespace quorvalen
