/*
 * Checks the streaming readers in top_members against the tree parser. top_string_member must give
 * exactly what parse_json and find give for a top-level string member, including the error text.
 * visit_top_members must give the kind of the top-level value and the same nesting limit.
 */
#include "json/top_members.h"

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"

namespace quorvalen {
namespace {

// What the tree reader gives for the member, in the same words as the streaming reader.
std::string from_tree(std::string_view text, std::string_view key) {
  // find sees the value the tree kept, which for a repeated key is the last one. A non-string
  // value reads as "nothing".
  auto parsed = parse_json(text);
  if (!parsed) return "error: " + parsed.error().full_text();
  const JsonValue* member = parsed.value().find(key);
  return member != nullptr && member->kind() == JsonValue::Kind::String ? "string " + member->as_string() : "nothing";
}

std::string streamed(std::string_view text, std::string_view key) {
  auto member = top_string_member(text, key);
  if (!member) return "error: " + member.error().full_text();
  return member.value() ? "string " + *member.value() : "nothing";
}

// Only a member of the top object counts, and the last of repeated keys decides, even when it is
// not a string. The whole text is still checked after the member is found, so faults later on fail
// the same way in both readers.
TEST(TopStringMember, GivesWhatTheTreeReaderFindsAndFailsWhereItFails) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"id": "A", "x": [1, {"id": "B"}]})", "string A"},
      {R"({"x": {"id": "B"}})", "nothing"},
      {R"({"id": "A", "id": "C"})", "string C"},
      {R"({"id": "A", "id": 5})", "nothing"},
      {R"({"id": 5, "id": "C"})", "string C"},
      {R"({"id": "\u00e4\n"})", "string \xC3\xA4\n"},
      {R"({"id": null})", "nothing"},
      {R"(["id", "A"])", "nothing"},
      {R"("id")", "nothing"},
      {"{}", "nothing"},
      // Faults after the member, in skipped values and outside the object count as before.
      {R"({"id": "A", "x": [1, 2,]})", "error"},
      {R"({"id": "A"} x)", "error"},
      {R"({"id": "A", "x": 1e999})", "error"},
      {"{\"id\": \"A\", \"x\": \"\xED\xA0\x80\"}", "error"},
      {"{\"id\": \"A\"}\xC3", "error"},
      {R"({"id": "A", "x": "\ud800"})", "error"},
      {R"({"id": "A", "id")", "error"},
      {"", "error"},
  };
  for (const auto& c : cases) {
    const std::string result = streamed(c.text, "id");
    EXPECT_EQ(result, from_tree(c.text, "id")) << c.text;
    // Only the prefix is compared, so an error case just has to start with "error".
    EXPECT_EQ(result.substr(0, std::string(c.expected).size()), c.expected) << c.text;
  }
}

// -1 stands for a failure. The outer object is one level, so 126 arrays inside make 127 levels and
// pass, while 127 arrays make 128 and fail.
TEST(VisitTopMembers, NamesTheKindOfTheDocumentAndKeepsTheNestingLimit) {
  const auto kind = [](const std::string& text) {
    auto top = visit_top_members(text, [](const std::string&, JsonTextReader& reader) { reader.skip_value(); });
    return top ? static_cast<int>(top.value()) : -1;
  };
  EXPECT_EQ(kind(R"( {"a": [1]} )"), static_cast<int>(JsonToken::Object));
  EXPECT_EQ(kind("[{}]"), static_cast<int>(JsonToken::Array));
  EXPECT_EQ(kind("7"), static_cast<int>(JsonToken::Number));
  const std::string deepest = "{\"a\": " + std::string(126, '[') + std::string(126, ']') + "}";
  const std::string too_deep = "{\"a\": " + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(kind(deepest), static_cast<int>(JsonToken::Object));
  EXPECT_EQ(kind(too_deep), -1);
}

}  // namespace
}  // namespace quorvalen
