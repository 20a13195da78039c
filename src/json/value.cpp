/*
 * Builds JsonValue instances through static factories that each set one variant alternative, and
 * gives objects key-based set, find and erase on the ordered member map. Because signed_number
 * moves non-negative values to the unsigned kind, 5 built through either factory compares equal.
 */
#include "json/value.h"

#include <cmath>

namespace quorvalen {

JsonValue JsonValue::boolean(bool b) {
  JsonValue v;
  v.inhalt_ = b;
  return v;
}

JsonValue JsonValue::unsigned_number(std::uint64_t u) {
  JsonValue v;
  v.inhalt_ = u;
  return v;
}

JsonValue JsonValue::signed_number(std::int64_t i) {
  // signed_number(5) gives Kind::Unsigned, while signed_number(-5) gives Kind::Signed.
  if (i >= 0) return unsigned_number(static_cast<std::uint64_t>(i));
  JsonValue v;
  v.inhalt_ = i;
  return v;
}

JsonValue JsonValue::float_number(double d) {
  JsonValue v;
  // Otherwise the default monostate stays, so float_number(NaN).is_null() is true.
  if (std::isfinite(d)) v.inhalt_ = d;
  return v;
}

JsonValue JsonValue::string(std::string s) {
  JsonValue v;
  v.inhalt_ = std::move(s);
  return v;
}

JsonValue JsonValue::array(Array elements) {
  JsonValue v;
  v.inhalt_ = std::move(elements);
  return v;
}

JsonValue JsonValue::object(Object members) {
  JsonValue v;
  v.inhalt_ = std::move(members);
  return v;
}

void JsonValue::set(std::string key, JsonValue value) {
  if (is_null()) inhalt_ = Object{};
  as_object().insert_or_assign(std::move(key), std::move(value));
}

const JsonValue* JsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& members = as_object();
  // The std::less<> comparator lets the lookup use the string_view directly, without building a
  // std::string.
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

bool JsonValue::erase(std::string_view key) {
  if (!is_object()) return false;
  auto& members = as_object();
  auto it = members.find(key);
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

// Variant equality compares the alternative first, so unsigned 1 and float 1.0 are unequal; arrays
// and objects compare element by element.
bool JsonValue::operator==(const JsonValue& other) const { return inhalt_ == other.inhalt_; }

}  // namespace quorvalen
