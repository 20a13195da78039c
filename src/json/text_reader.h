// A pull reader over JSON text. It does the lexical work (whitespace, strings with escapes,
// raw number tokens, literals, nesting) and throws JsonError; the entry points of
// json/parse.h and json/record.h catch it and return a JsonResult.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"

namespace quorvalen {

// Arrays and objects may nest this deep; opening one more level is the nesting error.
inline constexpr std::size_t JSON_NESTING_LIMIT = 127;

enum class JsonToken { Null, Bool, Number, String, Array, Object };

// A number token as written: without fraction and exponent it is an integer when it fits
// 0..2^64-1 or -2^63..-1; everything else (1.0, 1e3, -0, huge values) is a float.
struct JsonNumber {
  enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  double as_double() const;
  // The integer as decimal text (for value errors); empty for floats.
  std::string integer_text() const;
};

class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text, std::size_t nesting_limit = JSON_NESTING_LIMIT);

  // Kind of the next value (whitespace skipped); end of text and malformed starts throw.
  JsonToken peek();
  void read_null();
  bool read_bool();
  JsonNumber read_number();
  std::string read_string();

  void begin_object();
  // The next key (its colon consumed), or nothing at the closing brace.
  std::optional<std::string> next_key();
  void begin_array();
  // True when another element follows; false at the closing bracket.
  bool next_element();
  void skip_value();

  // Only whitespace may remain.
  void finish();

  [[noreturn]] void fail(JsonErrorKind kind, std::string message) const;
  // A record's array form holds more elements than the record has fields.
  [[noreturn]] void too_many_elements(std::size_t fields) const;

 private:
  void skip_whitespace();
  void open_level(bool object);
  void expect(char c, const char* what);
  void append_escape(std::string& out);
  void append_utf8_sequence(std::string& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t nesting_limit_;
  struct Level {
    bool object;
    bool has_member;
  };
  std::vector<Level> levels_;
};

}  // namespace quorvalen
