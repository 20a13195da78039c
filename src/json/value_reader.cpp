/*
 * Walks a JsonValue tree as a pull reader. current_ points at the value the caller reads next.
 * begin_object and begin_array push a Level, which next_key and next_element advance, moving
 * current_ onto each member or element and popping the Level once it is exhausted. Scalars are
 * read straight from current_ by its kind. Moving to the next member or element already passes
 * over a value, so skipping needs no work.
 */
#include "json/value_reader.h"

namespace quorvalen {

JsonToken JsonValueReader::peek() {
  switch (current_->kind()) {
    case JsonValue::Kind::Null: return JsonToken::Null;
    case JsonValue::Kind::Bool: return JsonToken::Bool;
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed:
    case JsonValue::Kind::Float: return JsonToken::Number;
    case JsonValue::Kind::String: return JsonToken::String;
    case JsonValue::Kind::Array: return JsonToken::Array;
    case JsonValue::Kind::Object: return JsonToken::Object;
  }
  return JsonToken::Null;
}

bool JsonValueReader::read_bool() { return current_->as_bool(); }

JsonNumber JsonValueReader::read_number() {
  JsonNumber number;
  switch (current_->kind()) {
    case JsonValue::Kind::Unsigned:
      number.kind = JsonNumber::Kind::Unsigned;
      number.u = current_->as_unsigned();
      break;
    case JsonValue::Kind::Signed:
      number.kind = JsonNumber::Kind::Signed;
      number.i = current_->as_signed();
      break;
    // Any other kind reaches as_float, which throws std::bad_variant_access unless the value holds
    // a double.
    default: number.kind = JsonNumber::Kind::Float; number.f = current_->as_float();
  }
  return number;
}

std::string JsonValueReader::read_string() { return current_->as_string(); }

// For an object the Level tracks members with the map iterator; index stays 0.
void JsonValueReader::begin_object() { levels_.push_back({current_, 0, current_->as_object().begin()}); }

std::optional<std::string> JsonValueReader::next_key() {
  Level& level = levels_.back();
  // An exhausted object pops its Level, so the caller's key loop ends with the parent level on top
  // again.
  if (level.member == level.container->as_object().end()) {
    levels_.pop_back();
    return std::nullopt;
  }
  current_ = &level.member->second;
  // The post-increment returns this member's key and leaves the iterator on the next member.
  return (level.member++)->first;
}

// Arrays are tracked by index, and the member iterator is left default-constructed.
void JsonValueReader::begin_array() { levels_.push_back({current_, 0, {}}); }

bool JsonValueReader::next_element() {
  Level& level = levels_.back();
  const auto& elements = level.container->as_array();
  if (level.index >= elements.size()) {
    levels_.pop_back();
    return false;
  }
  // current_ points into the tree, so the root passed to the constructor must outlive the reader.
  current_ = &elements[level.index++];
  return true;
}

void JsonValueReader::fail(JsonErrorKind kind, std::string message) const {
  // Both positions are 0 because a tree has no text offsets.
  throw JsonError{kind, std::move(message), 0, 0};
}

void JsonValueReader::too_many_elements(std::size_t) const {
  // The message gives the actual length of the innermost open array; the fields argument is not
  // used.
  const std::size_t count = levels_.back().container->as_array().size();
  fail(JsonErrorKind::Length, "Array-Laenge " + std::to_string(count) + ", erwartet fewer elements in array");
}

}  // namespace quorvalen
