#include "util/utf8.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// Every length's first and last scalar value, written and read back.
TEST(Utf8, EncodesEachLengthAndReadsItBack) {
  struct Case {
    char32_t value;
    std::string bytes;
  };
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.value));
    std::string out;
    append_utf8(out, c.value);
    EXPECT_EQ(out, c.bytes);
    std::size_t pos = 0;
    EXPECT_EQ(next_scalar(out, pos), c.value);
    EXPECT_EQ(pos, out.size());
  }
}

// The property, not a look-alike: zero-width and format characters are no white space.
TEST(Utf8, WhiteSpaceIsUnicodesProperty) {
  for (char32_t c : {U'\t', U' ', char32_t{0x85}, char32_t{0xA0}, char32_t{0x2009}, char32_t{0x3000}}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'a', char32_t{0x08}, char32_t{0x1C}, char32_t{0x180E}, char32_t{0x200B}, char32_t{0x2060},
                     char32_t{0xFEFF}, char32_t{0x3001}}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace quorvalen
