// Records described once, read and written in every JSON form from that description.
//
// A module describes a record by specialising JsonRecord with the record's name and its
// fields in declaration order (the key order when written, the element order of the
// array form when read):
//
//   struct Rule { std::string pattern; std::optional<std::string> name; bool stop = false; };
//   template <> struct JsonRecord<Rule> {
//     static constexpr std::string_view name = "Rule";       // "struct Rule" in errors
//     static constexpr auto fields = std::tuple{
//         json_required("pattern", &Rule::pattern),
//         json_optional("name", &Rule::name),
//         json_defaulted("stop", &Rule::stop)};
//   };
//
// and then calls read_json_as<Rule>(text), read_json_as<std::vector<Rule>>(text),
// read_value_as<Rule>(tree), write_as_json(writer, rule) or to_json_value(rule).
//
// Field types: bool, std::uint32_t ("u32"), std::uint64_t ("u64"), std::int32_t ("i32"),
// double ("f64"), std::string, JsonValue (any JSON), std::optional<T>, std::vector<T> and
// described records. The default of a field is its value in a value-initialised record.
//
// Reading accepts a record as an object (keys in any order; unknown keys skipped; a field
// twice is refused; missing required fields reported in declaration order) or as an array
// of the field values (it may end only before fields that are json_defaulted; more
// elements than fields are refused). null is accepted only by std::optional fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.h"
#include "json/text_reader.h"
#include "json/value.h"
#include "json/value_reader.h"
#include "json/writer.h"

namespace quorvalen {

enum class JsonPresence {
  Required,   // object form: a missing key is an error; array form: must be reached
  Optional,   // object form: a missing key keeps the default; array form: must be reached
  Defaulted,  // both forms: keeps the default when not given
};

template <class R, class M>
struct JsonField {
  std::string_view name;
  M R::*member;
  JsonPresence presence;
  bool omit_when_absent = false;     // an absent optional is left out, key and value
  M (*written)(const M&) = nullptr;  // the form in which every writer puts the value out

  constexpr JsonField omitted_when_absent() const {
    JsonField f = *this;
    f.omit_when_absent = true;
    return f;
  }
  constexpr JsonField written_as(M (*transform)(const M&)) const {
    JsonField f = *this;
    f.written = transform;
    return f;
  }
};

template <class R, class M>
constexpr JsonField<R, M> json_required(std::string_view name, M R::*member) {
  return {name, member, JsonPresence::Required};
}
template <class R, class M>
constexpr JsonField<R, M> json_optional(std::string_view name, M R::*member) {
  return {name, member, JsonPresence::Optional};
}
template <class R, class M>
constexpr JsonField<R, M> json_defaulted(std::string_view name, M R::*member) {
  return {name, member, JsonPresence::Defaulted};
}

// Specialised for every described record (see above).
template <class T>
struct JsonRecord;

template <class T>
concept JsonDescribed = requires {
  JsonRecord<T>::name;
  JsonRecord<T>::fields;
};

namespace json_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(JsonRecord<T>::fields)>>;

// Calls f(index, field) for each field in order while f returns true.
template <class T, class F>
constexpr void for_each_field(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}, std::get<I>(JsonRecord<T>::fields)) && ...);
  }
  (std::make_index_sequence<field_count<T>>{});
}

template <class T>
std::string record_type_name() {
  return "struct " + std::string(JsonRecord<T>::name);
}

template <class T>
std::string record_length_name() {
  return record_type_name<T>() + " with " + std::to_string(field_count<T>) + " elements";
}

template <class Int>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
}

template <class Source>
std::string found_name(Source& s) {
  switch (s.peek()) {
    case JsonToken::Null: return "null";
    case JsonToken::Bool: return "a boolean";
    case JsonToken::Number: return s.read_number().kind == JsonNumber::Kind::Float ? "a float" : "an integer";
    case JsonToken::String: return "a string";
    case JsonToken::Array: return "a sequence";
    case JsonToken::Object: return "a map";
  }
  return "?";
}

template <class Source>
[[noreturn]] void type_error(Source& s, std::string_view found, std::string_view expected) {
  s.fail(JsonErrorKind::Type, "falscher Typ: " + std::string(found) + " gefunden, erwartet " + std::string(expected));
}

template <class Source>
[[noreturn]] void type_error(Source& s, std::string_view expected) {
  const std::string found = found_name(s);
  type_error(s, found, expected);
}

template <class Source>
JsonValue read_any(Source& s) {
  switch (s.peek()) {
    case JsonToken::Null: s.read_null(); return JsonValue::null();
    case JsonToken::Bool: return JsonValue::boolean(s.read_bool());
    case JsonToken::Number: {
      const JsonNumber n = s.read_number();
      if (n.kind == JsonNumber::Kind::Unsigned) return JsonValue::unsigned_number(n.u);
      if (n.kind == JsonNumber::Kind::Signed) return JsonValue::signed_number(n.i);
      return JsonValue::float_number(n.f);
    }
    case JsonToken::String: return JsonValue::string(s.read_string());
    case JsonToken::Array: {
      JsonValue array = JsonValue::array();
      s.begin_array();
      while (s.next_element()) array.as_array().push_back(read_any(s));
      return array;
    }
    case JsonToken::Object: {
      // A repeated key keeps its last value.
      JsonValue object = JsonValue::object();
      s.begin_object();
      while (auto key = s.next_key()) object.set(std::move(*key), read_any(s));
      return object;
    }
  }
  return JsonValue::null();
}

template <class Int, class Source>
Int read_integer(Source& s) {
  constexpr std::string_view name = integer_name<Int>();
  if (s.peek() != JsonToken::Number) type_error(s, name);
  const JsonNumber n = s.read_number();
  if (n.kind == JsonNumber::Kind::Float) type_error(s, "a float", name);
  if (n.kind == JsonNumber::Kind::Unsigned) {
    if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(n.u);
  } else if constexpr (std::is_signed_v<Int>) {
    if (n.i >= std::numeric_limits<Int>::min()) return static_cast<Int>(n.i);
  }
  s.fail(JsonErrorKind::Value, "Zahl " + n.integer_text() + " ausserhalb des Bereichs, erwartet " + std::string(name));
}

template <class Source, class T>
void read_into(Source& s, T& out);

template <class T, class Source>
void read_record(Source& s, T& out) {
  const JsonToken token = s.peek();
  if (token != JsonToken::Object && token != JsonToken::Array) type_error(s, record_type_name<T>());
  T record{};
  if (token == JsonToken::Object) {
    std::array<bool, field_count<T>> seen{};
    s.begin_object();
    while (auto key = s.next_key()) {
      bool known = false;
      for_each_field<T>([&](auto index, const auto& field) {
        if (field.name != *key) return true;
        known = true;
        if (seen[index]) {
          s.fail(JsonErrorKind::DuplicateField, "Feld `" + *key + "` doppelt");
        }
        seen[index] = true;
        read_into(s, record.*(field.member));
        return false;
      });
      if (!known) s.skip_value();
    }
    for_each_field<T>([&](auto index, const auto& field) {
      if (!seen[index] && field.presence == JsonPresence::Required) {
        s.fail(JsonErrorKind::MissingField, "Feld `" + std::string(field.name) + "` fehlt");
      }
      return true;
    });
  } else {
    s.begin_array();
    bool open = true;
    for_each_field<T>([&](auto index, const auto& field) {
      if (open && s.next_element()) {
        read_into(s, record.*(field.member));
        return true;
      }
      open = false;
      if (field.presence != JsonPresence::Defaulted) {
        s.fail(JsonErrorKind::Length,
               "Array endet vor Element " + std::to_string(index) + ", erwartet " + record_length_name<T>());
      }
      return true;
    });
    if (open && s.next_element()) s.too_many_elements(field_count<T>);
  }
  out = std::move(record);
}

template <class Source, class T>
void read_into(Source& s, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (s.peek() != JsonToken::Bool) type_error(s, "a boolean");
    out = s.read_bool();
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
                       std::is_same_v<T, std::int32_t>) {
    out = read_integer<T>(s);
  } else if constexpr (std::is_same_v<T, double>) {
    if (s.peek() != JsonToken::Number) type_error(s, "f64");
    out = s.read_number().as_double();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (s.peek() != JsonToken::String) type_error(s, "a string");
    out = s.read_string();
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    out = read_any(s);
  } else if constexpr (is_optional<T>::value) {
    if (s.peek() == JsonToken::Null) {
      s.read_null();
      out.reset();
    } else {
      read_into(s, out.emplace());
    }
  } else if constexpr (is_vector<T>::value) {
    if (s.peek() != JsonToken::Array) type_error(s, "a sequence");
    out.clear();
    s.begin_array();
    while (s.next_element()) read_into(s, out.emplace_back());
  } else {
    static_assert(JsonDescribed<T>, "type without JSON description");
    read_record<T>(s, out);
  }
}

template <class Source, class T>
JsonResult<T> read_whole(Source& s) {
  JsonResult<T> result{T{}};
  try {
    read_into(s, result.value());
    s.finish();
  } catch (JsonError& error) {
    result = std::move(error);
  }
  return result;
}

}  // namespace json_detail

// Reads the whole text as one T; only whitespace may follow the value.
template <class T>
JsonResult<T> read_json_as(std::string_view text) {
  JsonTextReader source(text);
  return json_detail::read_whole<JsonTextReader, T>(source);
}

// Reads a value tree as one T by the same rules (a repeated key has already kept its last
// value; an array form longer than the record is the length error).
template <class T>
JsonResult<T> read_value_as(const JsonValue& value) {
  JsonValueReader source(value);
  return json_detail::read_whole<JsonValueReader, T>(source);
}

template <class T>
void write_as_json(JsonWriter& w, const T& v) {
  using json_detail::is_optional;
  using json_detail::is_vector;
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    w.unsigned_number(v);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    w.signed_number(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.float_number(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    w.value(v);
  } else if constexpr (is_optional<T>::value) {
    if (v) {
      write_as_json(w, *v);
    } else {
      w.null();
    }
  } else if constexpr (is_vector<T>::value) {
    w.begin_array();
    for (const auto& element : v) write_as_json(w, element);
    w.end_array();
  } else {
    static_assert(JsonDescribed<T>, "type without JSON description");
    w.begin_object();
    json_detail::for_each_field<T>([&](auto, const auto& field) {
      const auto& member = v.*(field.member);
      if constexpr (is_optional<std::remove_cvref_t<decltype(member)>>::value) {
        if (field.omit_when_absent && !member) return true;
      }
      w.key(field.name);
      if (field.written) {
        write_as_json(w, field.written(member));
      } else {
        write_as_json(w, member);
      }
      return true;
    });
    w.end_object();
  }
}

template <class T>
std::string write_json_text(const T& v, JsonLayout layout) {
  std::string out;
  JsonWriter writer(out, layout);
  write_as_json(writer, v);
  return out;
}

// The value tree of a record: same members and null rules as the writers, objects sorted by key.
template <class T>
JsonValue to_json_value(const T& v) {
  using json_detail::is_optional;
  using json_detail::is_vector;
  if constexpr (std::is_same_v<T, bool>) {
    return JsonValue::boolean(v);
  } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>) {
    return JsonValue::unsigned_number(v);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return JsonValue::signed_number(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return JsonValue::float_number(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return JsonValue::string(v);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return v;
  } else if constexpr (is_optional<T>::value) {
    return v ? to_json_value(*v) : JsonValue::null();
  } else if constexpr (is_vector<T>::value) {
    JsonValue array = JsonValue::array();
    for (const auto& element : v) array.as_array().push_back(to_json_value(element));
    return array;
  } else {
    static_assert(JsonDescribed<T>, "type without JSON description");
    JsonValue object = JsonValue::object();
    json_detail::for_each_field<T>([&](auto, const auto& field) {
      const auto& member = v.*(field.member);
      if constexpr (is_optional<std::remove_cvref_t<decltype(member)>>::value) {
        if (field.omit_when_absent && !member) return true;
      }
      object.set(std::string(field.name), field.written ? to_json_value(field.written(member)) : to_json_value(member));
      return true;
    });
    return object;
  }
}

}  // namespace quorvalen
