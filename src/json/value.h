// The generic JSON value: null, flag, number (unsigned, signed for negatives, finite
// double), string, array, and object with members kept in byte order of their keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvalen {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  // std::less<> on std::string compares bytes as unsigned values: "findings" < "findings_version".
  using Object = std::map<std::string, JsonValue, std::less<>>;

  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  JsonValue() = default;  // null

  static JsonValue null() { return JsonValue(); }
  static JsonValue boolean(bool b);
  static JsonValue unsigned_number(std::uint64_t u);
  // Non-negative values become unsigned numbers, so the two integer kinds never overlap.
  static JsonValue signed_number(std::int64_t i);
  // NaN and infinities have no JSON form and become null.
  static JsonValue float_number(double d);
  static JsonValue string(std::string s);
  static JsonValue array(Array elements = {});
  static JsonValue object(Object members = {});

  Kind kind() const { return static_cast<Kind>(inhalt_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_array() const { return kind() == Kind::Array; }

  // Accessors expect the matching kind (std::bad_variant_access otherwise).
  bool as_bool() const { return std::get<bool>(inhalt_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(inhalt_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(inhalt_); }
  double as_float() const { return std::get<double>(inhalt_); }
  const std::string& as_string() const { return std::get<std::string>(inhalt_); }
  const Array& as_array() const { return std::get<Array>(inhalt_); }
  Array& as_array() { return std::get<Array>(inhalt_); }
  const Object& as_object() const { return std::get<Object>(inhalt_); }
  Object& as_object() { return std::get<Object>(inhalt_); }

  // Object members: set replaces an existing key (a null value becomes an empty object first;
  // any other kind is std::bad_variant_access); find gives nullptr when missing or not an object.
  void set(std::string key, JsonValue value);
  const JsonValue* find(std::string_view key) const;
  bool erase(std::string_view key);

  bool operator==(const JsonValue& other) const;

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> inhalt_;
};

// A growing Array moves its elements only when a move cannot throw; else it copies every subtree.
static_assert(std::is_nothrow_move_constructible_v<JsonValue>);

}  // namespace quorvalen
