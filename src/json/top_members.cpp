/*
 * Drives a JsonTextReader over the top-level object, handing each key to a visitor that must
 * consume exactly its value, then checks that only whitespace follows; a thrown JsonError becomes
 * the result's error. top_string_member builds on this.
 */
#include "json/top_members.h"

namespace quorvalen {

JsonResult<JsonToken> visit_top_members(std::string_view text, const JsonMemberVisitor& visit) {
  JsonTextReader reader(text);
  try {
    const JsonToken top = reader.peek();
    if (top == JsonToken::Object) {
      reader.begin_object();
      while (auto key = reader.next_key()) visit(*key, reader);
    } else {
      reader.skip_value();
    }
    reader.finish();
    return top;
  } catch (JsonError& error) {
    return std::move(error);
  }
}

std::optional<std::string> read_string_or_skip(JsonTextReader& reader) {
  if (reader.peek() == JsonToken::String) return reader.read_string();
  reader.skip_value();
  return std::nullopt;
}

JsonResult<std::optional<std::string>> top_string_member(std::string_view text, std::string_view key) {
  std::optional<std::string> value;
  auto top = visit_top_members(text, [&](const std::string& name, JsonTextReader& reader) {
    if (name == key) {
      // A later non-string value for the same key resets the result, so {"k":"a","k":1} gives
      // nothing.
      value = read_string_or_skip(reader);
    } else {
      reader.skip_value();
    }
  });
  if (!top) return top.error();
  return value;
}

}  // namespace quorvalen
