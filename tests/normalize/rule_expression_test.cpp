#include "normalize/rule_expression.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

std::string apply(const char* pattern, const char* replacement, const char* text) {
  RuleExpression rule{compile_expression(pattern).wert(), utf8_to_wide(replacement)};
  return wide_to_utf8(replace_all(utf8_to_wide(text), rule));
}

TEST(RuleExpression, ReplacementsAndAsciiOnlyClasses) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"(?i)cpu\\s+(\\d)", "<${1}>", "CPU 7 and cpu 9", "<7> and <9>"},
      {"(a)?b", "[${1}]", "ab b", "[a] []"},                  // a group without part in the match inserts nothing
      {"b", "$1 ${x} $", "abc", "a$1 ${x} $c"},               // only "${n}" is a reference
      {"(?i)\\u00e9", "e", "\xc3\xa9\xc3\x89", "e\xc3\x89"},  // no case folding beyond ASCII
      {"\\s+", " ", "a\xc2\xa0 \t b", "a\xc2\xa0 b"},         // no-break space is no \s
      {"\\bX\\d\\b", "-", "X1 \xc3\xa9X2", "- \xc3\xa9-"},    // a non-ASCII letter is no word character
      {"x*", "-", "ab", "-a-b-"},                             // empty matches advance
  };
  for (const Case& c : cases) EXPECT_EQ(apply(c.pattern, c.replacement, c.text), c.result) << c.pattern;
}

TEST(RuleExpression, InvalidPatternsReportAnError) {
  EXPECT_FALSE(compile_expression("(abc").ok());
  EXPECT_FALSE(compile_expression("a{2,1}").ok());
  EXPECT_TRUE(compile_expression("(?i)(?:a|b){1,2}$").ok());
}

TEST(RuleExpression, Utf8RoundTripAndRepair) {
  EXPECT_EQ(wide_to_utf8(utf8_to_wide("Caf\xc3\xa9 \xe2\x84\xa2 \xf0\x9f\x98\x80")),
            "Caf\xc3\xa9 \xe2\x84\xa2 \xf0\x9f\x98\x80");
  EXPECT_EQ(wide_to_utf8(utf8_to_wide("bad \xff")), "bad \xef\xbf\xbd");
}

}  // namespace
}  // namespace quorvalen
