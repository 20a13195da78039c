/*
 * Tests the JSON writer: which characters append_json_string escapes, the byte-sorted key order
 * and indentation of the Pretty and Compact layouts, and how the JsonValue number constructors
 * choose and compare kinds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "json/writer.h"

namespace quorvalen {
namespace {

TEST(JsonStringForm, EscapesOnlyQuoteBackslashAndControlCharacters) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\n\r\b\f", R"("\t\n\r\b\f")"},
      {std::string("\x01\x1b\x1f", 3), R"("\u0001\u001b\u001f")"},
      {std::string("n\0l", 3), R"("n\u0000l")"},
      {"/ \x7f \xc3\xa4 \xe2\x82\xac", "\"/ \x7f \xc3\xa4 \xe2\x82\xac\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// Keys are inserted out of order and differ only in case, so the output shows the writer's own
// sorting.
JsonValue sample_tree() {
  JsonValue tree = JsonValue::object();
  tree.set("zeta", JsonValue::array({JsonValue::unsigned_number(1), JsonValue::float_number(2.0)}));
  tree.set("findings_version", JsonValue::signed_number(-3));
  tree.set("findings", JsonValue::object());
  tree.set("empty", JsonValue::array());
  tree.set("Zeta", JsonValue::boolean(true));
  return tree;
}

// Sorting by bytes puts "Zeta" before "empty", since uppercase letters come first, and puts
// "findings" before "findings_version", since a prefix sorts first.
TEST(JsonWriterLayout, PrettyIndentsTwoBlanksAndSortsKeysByBytes) {
  EXPECT_EQ(write_json(sample_tree(), JsonLayout::Pretty),
            "{\n"
            "  \"Zeta\": true,\n"
            "  \"empty\": [],\n"
            "  \"findings\": {},\n"
            "  \"findings_version\": -3,\n"
            "  \"zeta\": [\n"
            "    1,\n"
            "    2.0\n"
            "  ]\n"
            "}");
}

TEST(JsonWriterLayout, CompactHasNoBlankAnywhere) {
  EXPECT_EQ(write_json(sample_tree(), JsonLayout::Compact),
            R"({"Zeta":true,"empty":[],"findings":{},"findings_version":-3,"zeta":[1,2.0]})");
}

// signed_number with a value that is not negative gives Unsigned. A NaN float becomes null.
// Unsigned 1 and float 1.0 are not equal.
TEST(JsonValueNumbers, KindsStayApart) {
  EXPECT_EQ(JsonValue::signed_number(5).kind(), JsonValue::Kind::Unsigned);
  EXPECT_EQ(JsonValue::signed_number(-5).kind(), JsonValue::Kind::Signed);
  EXPECT_TRUE(JsonValue::float_number(std::numeric_limits<double>::quiet_NaN()).is_null());
  EXPECT_NE(JsonValue::unsigned_number(1), JsonValue::float_number(1.0));
}

}  // namespace
}  // namespace quorvalen
