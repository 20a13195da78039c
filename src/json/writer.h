// The JSON writer: pretty (two-blank indent, LF, one blank after the colon) or compact
// (no blank, no line break), with one set of scalar forms for everything the program writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorvalen {

enum class JsonLayout { Pretty, Compact };

// Appends to a caller's buffer. Members of an object are written as key() then one value;
// elements of an array as values. Writing cannot fail.
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonLayout layout) : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void boolean(bool b);
  void unsigned_number(std::uint64_t u);
  void signed_number(std::int64_t i);
  void float_number(double d);  // non-finite values are written as null
  void string(std::string_view s);
  // A value tree; objects come out in the byte order of their keys.
  void value(const JsonValue& v);

 private:
  void before_value();
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string& out_;
  JsonLayout layout_;
  std::vector<bool> has_member_;  // one entry per open container
  bool after_key_ = false;
};

// Scalar forms: shortest round-trip digits with ".0" on integral values, exponent form
// ("1e-6", "1e+16") only outside 1e-5..1e15, null for NaN and infinities.
void append_json_float(std::string& out, double d);
// Escapes only '"', '\' and 0x00..0x1F; every other byte is copied.
void append_json_string(std::string& out, std::string_view s);

std::string write_json(const JsonValue& v, JsonLayout layout);

}  // namespace quorvalen
