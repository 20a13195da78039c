/*
 * Checks clean_report_text: it turns runs of white space and control characters into single
 * spaces, cuts the text before the first word that looks like a path or environment variable,
 * limits it to 180 characters counted as code points, and marks any cut with one ellipsis.
 */
#include "util/report_text.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// One character, U+2026, though three bytes in UTF-8.
const std::string ELLIPSIS = "\u2026";

std::string repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(CleanReportText, WhitespaceAndControlCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n  ", ""},
      {"a\tb\r\nc", "a b c"},
      {"ab\u0085cd", "ab cd"},  // C1 control splits a word
      {"ab\u009Bcd", "ab cd"},
      {"a\u00A0\u2003\u3000b", "a b"},  // Unicode white space collapses
      {"\x7F"
       "x\x01y",
       "x y"},
      {"  vorne und hinten  ", "vorne und hinten"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_report_text(c.in), c.out) << c.in;
}

TEST(CleanReportText, CutsBeforeThePathLikeWord) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A drive letter with a colon, a slash, a leading tilde or a percent sign followed by letters
  // makes a word path-like, while '100%' and '50%2' pass; when the first word is cut only the
  // ellipsis is left.
  const Case cases[] = {
      {"Datei C:\\Users\\x\\a.json fehlt", "Datei" + ELLIPSIS},
      {"Pfad D:daten", "Pfad" + ELLIPSIS},
      {"x C:", "x" + ELLIPSIS},
      {"C", "C"},
      {"siehe %LOCALAPPDATA% danach", "siehe" + ELLIPSIS},
      {"%TEMP%\\x", ELLIPSIS},
      {"100% fertig", "100% fertig"},
      {"50%2", "50%2"},
      {"10%ige", ELLIPSIS},
      {"Fehler: a/b", "Fehler:" + ELLIPSIS},
      {"kann /home/anna/.local/share/Quorvalen nicht lesen", "kann" + ELLIPSIS},
      {"liegt in ~/.cache", "liegt in" + ELLIPSIS},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_report_text(c.in), c.out) << c.in;
}

TEST(CleanReportText, WidthLimitKeepsWholeWords) {
  // Seventeen ten-character pieces make 170, and ten x's bring it to exactly the limit of 180,
  // which passes unchanged.
  const std::string exactly_180 = repeated("abcdefghi ", 17) + repeated("x", 10);  // 170 + 10
  ASSERT_EQ(exactly_180.size(), 180u);
  EXPECT_EQ(clean_report_text(exactly_180), exactly_180);

  const std::string over = exactly_180 + "y";
  // At 181 the last word goes whole: 169 characters are kept and the ellipsis makes 170.
  EXPECT_EQ(clean_report_text(over), repeated("abcdefghi ", 16) + "abcdefghi" + ELLIPSIS);

  const std::string word_179 = repeated("w", 179);
  // 179 w's plus the ellipsis reach exactly 180, so the word stays; with 180 w's the ellipsis
  // would make 181, so nothing but the ellipsis remains.
  EXPECT_EQ(clean_report_text(word_179 + " und mehr"), word_179 + ELLIPSIS);
  EXPECT_EQ(clean_report_text(repeated("w", 180) + " und mehr"), ELLIPSIS);

  // Cut at a path and too wide: one ellipsis only.
  EXPECT_EQ(clean_report_text(over + " /tmp/x"), repeated("abcdefghi ", 16) + "abcdefghi" + ELLIPSIS);
}

TEST(CleanReportText, CountsCharactersNotBytes) {
  // Each 'ä' is two bytes, so 180 bytes stay well under the limit of 180 characters; only the
  // trailing space goes.
  const std::string words = repeated("\u00E4\u00E4\u00E4\u00E4 ", 20);  // 100 characters, 180 bytes
  EXPECT_EQ(clean_report_text(words), words.substr(0, words.size() - 1));

  const std::string wide = repeated("\u00E4", 181);  // one word, too wide
  EXPECT_EQ(clean_report_text(wide + " x"), ELLIPSIS);
}

TEST(CleanReportText, InvalidBytesBecomeReplacementCharacters) {
  // 0xFF can never start a sequence and the final 0xC3 lacks its continuation byte; each becomes
  // U+FFFD.
  EXPECT_EQ(clean_report_text("a\xFF"
                              "b \xC3"),
            "a\uFFFDb \uFFFD");
}

}  // namespace
}  // namespace quorvalen
