/*
 * Checks that to_valid_utf8 keeps well-formed UTF-8 as it is and replaces ill-formed bytes with
 * U+FFFD.
 */
#include <gtest/gtest.h>

#include "json/utf8.h"

namespace quorvalen {
namespace {

// A truncated sequence gives one replacement. A lead byte that can never be valid, a surrogate or
// a value above U+10FFFF gives one replacement per byte.
TEST(ToValidUtf8, ReplacesEachIllFormedPartWithOneReplacementCharacter) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"a\xffz", "a" + fffd + "z"},
      {"\xc0\xaf", fffd + fffd},  // overlong lead is never valid
      {"\xe2\x82", fffd},         // truncated sequence: one replacement
      {"\xe2\x82x", fffd + "x"},
      {"\xed\xa0\x80", fffd + fffd + fffd},             // encoded surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80", fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out);
}

}  // namespace
}  // namespace quorvalen
