/*
 * Parses the text of a built-in table into a value tree, keeping unsigned, signed and float
 * numbers apart and refusing a key given twice in one object. read_value recurses by token type,
 * read_whole reads one value and then finishes the reader, and parse_table_text returns any
 * JsonError it catches as the error side of its result.
 */
#include "findings/table_text.h"

#include "json/text_reader.h"

namespace quorvalen {
namespace {

// Recursion depth is bounded by the reader's nesting limit.
void read_value(JsonTextReader& reader, JsonValue& out) {
  switch (reader.peek()) {
    case JsonToken::Null:
      reader.read_null();
      out = JsonValue::null();
      return;
    case JsonToken::Bool: out = JsonValue::boolean(reader.read_bool()); return;
    case JsonToken::Number: {
      JsonNumber n = reader.read_number();
      if (n.kind == JsonNumber::Kind::Unsigned) out = JsonValue::unsigned_number(n.u);
      else if (n.kind == JsonNumber::Kind::Signed) out = JsonValue::signed_number(n.i);
      else out = JsonValue::float_number(n.f);
      return;
    }
    case JsonToken::String: out = JsonValue::string(reader.read_string()); return;
    case JsonToken::Array: {
      out = JsonValue::array();
      reader.begin_array();
      while (reader.next_element()) read_value(reader, out.as_array().emplace_back());
      return;
    }
    case JsonToken::Object: {
      out = JsonValue::object();
      reader.begin_object();
      while (auto key = reader.next_key()) {
        // The check runs before the member is read, against keys already stored in this object.
        if (out.find(*key) != nullptr) {
          reader.fail(JsonErrorKind::DuplicateField, "Feld `" + *key + "` doppelt");
        }
        read_value(reader, out.as_object()[*key]);
      }
      return;
    }
  }
}

JsonValue read_whole(std::string_view text) {
  JsonTextReader reader(text);
  JsonValue value;
  read_value(reader, value);
  // finish runs only after the whole value has been read.
  reader.finish();
  return value;
}

}  // namespace

JsonResult<JsonValue> parse_table_text(std::string_view text) {
  try {
    return read_whole(text);
  } catch (JsonError& error) {
    // The caught error becomes the result's error side, so callers see a JsonResult and no
    // exception.
    return std::move(error);
  }
}

}  // namespace quorvalen
