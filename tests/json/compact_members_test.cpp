/*
 * Checks that the streaming reader read_compact_members followed by compact_object_text gives the
 * same text as parsing the whole tree and writing it compactly. Both helpers map a failure to its
 * error text and a non-object to the same word, so errors must also match in kind and position.
 */
#include "json/compact_members.h"

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"
#include "json/writer.h"

namespace quorvalen {
namespace {

std::string through_tree(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return "error: " + parsed.error().full_text();
  if (!parsed.value().is_object()) return "no object";
  return write_json(parsed.value(), JsonLayout::Compact);
}

std::string streamed(std::string_view text) {
  auto members = read_compact_members(text);
  if (!members) return "error: " + members.error().full_text();
  if (!members.value()) return "no object";
  return compact_object_text(*members.value());
}

// The cases cover number forms at the edges of the integer and float ranges, escapes, repeated
// keys and empty keys. They also cover non-object documents, trailing commas, missing commas,
// trailing text and an invalid UTF-8 byte.
TEST(CompactMembers, WriteWhatTheTreeOfTheTextWrites) {
  const char* cases[] = {
      R"({"b": 1, "a": {"z": [1.50, -0, 1e3, -7, 18446744073709551616], "y": "\u00e4\t\"", "z": 2}})",
      R"({"findings_version": 1, "findings": [], "\u00ff": null, "~": true, "": false})",
      R"({"a": [{"d": 1, "c": {"f": [], "e": {}}}], "a": [[], [[]]]})",
      R"({"raw": [1e-7, 123456789012345678.0, 0.1, 1e-400, -9223372036854775808]})",
      R"({"raw": [1e400]})",
      "{}",
      "[1, 2]",
      "\"text\"",
      R"({"a": 1,})",
      R"({"a": [1 2]})",
      R"({"a": 1} {})",
      "{\"a\": \"\xFF\"}",
  };
  for (const char* text : cases) EXPECT_EQ(streamed(text), through_tree(text)) << text;
}

}  // namespace
}  // namespace quorvalen
