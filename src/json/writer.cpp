/*
 * Serialises JSON into a string the caller owns. Free functions format floats and strings.
 * JsonWriter keeps has_member_, one flag per open container, to place commas and, in Pretty
 * layout, the line breaks with two spaces per level. key() writes its own separator and sets
 * after_key_, so the value that follows adds none. value() recurses over a JsonValue tree with the
 * same primitives, so callers must pair begin and end calls and follow each key with exactly one
 * value.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorvalen {

void append_json_float(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Negative zero keeps its sign: -0.0 comes out as "-0.0".
  if (std::signbit(d)) {
    out += '-';
    d = -d;
  }
  if (d == 0.0) {
    out += "0.0";
    return;
  }
  // Scientific form gives the shortest round-trip digits and their exponent in one go.
  char buffer[32];
  // Without a precision, to_chars gives the shortest form that round-trips, for example
  // "1.2345e+03" for 1234.5.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  (void)ec;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  // Dropping the point leaves only the significant digits: "1.2345" becomes "12345", so n is 5.
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  // from_chars does not accept a leading '+', so "+03" is cut to "03" before it is parsed into
  // exponent 3.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int n = static_cast<int>(digits.size());

  if (exponent >= -5 && exponent <= 15) {
    // Integral value: 1000 has digits "1", n 1 and exponent 3, so 3 zeros are padded, giving
    // "1000.0".
    if (exponent >= n - 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent - n + 1), '0');
      out += ".0";
    } else if (exponent >= 0) {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside the range the digits are written as a mantissa with a signed exponent: 1e16 gives
  // "1e+16" and 1.5e-6 gives "1.5e-6".
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(exponent));
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes that need no escape, every byte from 0x80 included, stay in the pending run and are
    // later copied with a single append.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
  }
  out.append(s.substr(run));
  out += '"';
}

void JsonWriter::separate() {
  // At top level there is no open container, so no comma or indent is written.
  if (has_member_.empty()) return;
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == JsonLayout::Pretty) {
    out_ += '\n';
    // The indent grows with the number of open containers, so members of the outermost object get
    // two spaces.
    out_.append(2 * has_member_.size(), ' ');
  }
}

void JsonWriter::before_value() {
  // A value that follows a key shares the key's line, because key() has already called separate().
  if (after_key_) {
    after_key_ = false;
    return;
  }
  separate();
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  has_member_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool had_members = has_member_.back();
  has_member_.pop_back();
  // An empty container closes on the same line, as "{}" or "[]".
  if (had_members && layout_ == JsonLayout::Pretty) {
    out_ += '\n';
    out_.append(2 * has_member_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += layout_ == JsonLayout::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void JsonWriter::unsigned_number(std::uint64_t u) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, u);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::signed_number(std::int64_t i) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, i);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::float_number(double d) {
  before_value();
  append_json_float(out_, d);
}

void JsonWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void JsonWriter::value(const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: null(); break;
    case JsonValue::Kind::Bool: boolean(v.as_bool()); break;
    case JsonValue::Kind::Unsigned: unsigned_number(v.as_unsigned()); break;
    case JsonValue::Kind::Signed: signed_number(v.as_signed()); break;
    case JsonValue::Kind::Float: float_number(v.as_float()); break;
    case JsonValue::Kind::String: string(v.as_string()); break;
    case JsonValue::Kind::Array:
      begin_array();
      for (const auto& element : v.as_array()) value(element);
      end_array();
      break;
    case JsonValue::Kind::Object:
      begin_object();
      for (const auto& [name, member] : v.as_object()) {
        key(name);
        value(member);
      }
      end_object();
      break;
  }
}

std::string write_json(const JsonValue& v, JsonLayout layout) {
  std::string out;
  JsonWriter writer(out, layout);
  writer.value(v);
  return out;
}

}  // namespace quorvalen
