/*
 * Tests parse_json on number kinds, repeated keys, escapes, error kinds with 1-based line and
 * column, the wording for unexpected bytes, and the nesting limit. Values are checked through kind
 * and accessors, or by writing them back compactly with write_json.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "json/parse.h"
#include "json/writer.h"

namespace quorvalen {
namespace {

// An integer that fits uint64 is Unsigned, and a negative one that fits int64 is Signed. Anything
// larger, any fraction or exponent, and "-0" are Float, so the sign of zero is kept. 1e-400
// underflows and is accepted, while 1e999 is refused.
TEST(ParseJson, NumberTokensKeepTheirKind) {
  struct Case {
    const char* text;
    JsonValue::Kind kind;
  };
  const Case cases[] = {
      {"0", JsonValue::Kind::Unsigned},
      {"18446744073709551615", JsonValue::Kind::Unsigned},
      {"18446744073709551616", JsonValue::Kind::Float},
      {"-1", JsonValue::Kind::Signed},
      {"-9223372036854775808", JsonValue::Kind::Signed},
      {"-9223372036854775809", JsonValue::Kind::Float},
      {"-0", JsonValue::Kind::Float},
      {"1.0", JsonValue::Kind::Float},
      {"1e3", JsonValue::Kind::Float},
      {"1e-400", JsonValue::Kind::Float},
  };
  for (const Case& c : cases) {
    auto parsed = parse_json(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.value().kind(), c.kind) << c.text;
  }
  EXPECT_TRUE(std::signbit(parse_json("-0").value().as_float()));
  EXPECT_EQ(parse_json("-9223372036854775808").value().as_signed(), INT64_MIN);
}

// The second "a" replaces the first. The surrogate pair becomes one four-byte UTF-8 character, and
// the writer escapes the newline again.
TEST(ParseJson, RepeatedKeyKeepsLastValueAndStringsResolveEscapes) {
  auto parsed = parse_json(R"( {"a": 1, "b": "\u00e4\ud83d\ude00\n", "a": [true, null]} )");
  ASSERT_TRUE(parsed.ok()) << parsed.error().full_text();
  EXPECT_EQ(write_json(parsed.value(), JsonLayout::Compact),
            "{\"a\":[true,null],\"b\":\"\xc3\xa4\xf0\x9f\x98\x80\\n\"}");
}

// Line and column are 1-based. "01" stops after the zero, so the 1 is trailing text at column 2.
// An overflowing number is reported at the start of its token.
TEST(ParseJson, MalformedTextGivesKindAndPosition) {
  struct Case {
    std::string text;
    JsonErrorKind kind;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"", JsonErrorKind::EndOfText, 1, 1},         {"  \n ", JsonErrorKind::EndOfText, 2, 2},
      {"{\"a\" 1}", JsonErrorKind::Syntax, 1, 6},   {"[1 2]", JsonErrorKind::Syntax, 1, 4},
      {"[1,]", JsonErrorKind::Syntax, 1, 4},        {"{\n  \"a\": tru\n}", JsonErrorKind::Syntax, 2, 8},
      {"\"a\\x\"", JsonErrorKind::Syntax, 1, 4},    {"\"tab\there\"", JsonErrorKind::Syntax, 1, 5},
      {"\"\\ud800\"", JsonErrorKind::Syntax, 1, 8}, {"\"\xff\"", JsonErrorKind::Syntax, 1, 2},
      {"\"open", JsonErrorKind::EndOfText, 1, 6},   {"01", JsonErrorKind::TrailingText, 1, 2},
      {"1.", JsonErrorKind::Syntax, 1, 3},          {"1e999", JsonErrorKind::Syntax, 1, 1},
      {"{} x", JsonErrorKind::TrailingText, 1, 4},  {"[1", JsonErrorKind::EndOfText, 1, 3},
  };
  for (const Case& c : cases) {
    auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().kind, c.kind) << c.text << ": " << parsed.error().full_text();
    EXPECT_EQ(parsed.error().line, c.line) << c.text;
    EXPECT_EQ(parsed.error().column, c.column) << c.text;
  }
}

// Printable ASCII is quoted. Other bytes are given in hex, including the first byte of a
// multi-byte sequence.
TEST(ParseJson, AnUnexpectedByteIsQuotedOnlyWhenPrintable) {
  const std::pair<std::string, std::string> cases[] = {
      {"x", "unerwartetes Zeichen 'x'"},
      {"\x1b[2J", "unerwartetes Zeichen 0x1B"},
      {"\x7f", "unerwartetes Zeichen 0x7F"},
      {"\xc2\x9b", "unerwartetes Zeichen 0xC2"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, message);
  }
}

// 127 nested arrays parse and 128 do not. A million open brackets fail with the same Nesting kind.
TEST(ParseJson, NestingLimitIs127Levels) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json(nested(127)).ok());
  auto too_deep = parse_json(nested(128));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().kind, JsonErrorKind::Nesting);
  // A crafted deep text is refused at the limit instead of exhausting the stack.
  auto crafted = parse_json(std::string(1'000'000, '['));
  ASSERT_FALSE(crafted.ok());
  EXPECT_EQ(crafted.error().kind, JsonErrorKind::Nesting);
}

}  // namespace
}  // namespace quorvalen
