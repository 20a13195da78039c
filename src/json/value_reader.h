// A pull reader over a value tree with the interface of JsonTextReader, so the record
// readers of json/record.h read value trees by the same rules as text. Errors carry no
// position; a record's array form that is too long gives the length error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/text_reader.h"
#include "json/value.h"

namespace quorvalen {

class JsonValueReader {
 public:
  explicit JsonValueReader(const JsonValue& root) : current_(&root) {}

  JsonToken peek();
  void read_null() {}
  bool read_bool();
  JsonNumber read_number();
  std::string read_string();

  void begin_object();
  std::optional<std::string> next_key();
  void begin_array();
  bool next_element();
  void skip_value() {}
  void finish() {}

  [[noreturn]] void fail(JsonErrorKind kind, std::string message) const;
  [[noreturn]] void too_many_elements(std::size_t fields) const;

 private:
  struct Level {
    const JsonValue* container;
    std::size_t index;
    JsonValue::Object::const_iterator member;
  };
  const JsonValue* current_;  // the next value to be read
  std::vector<Level> levels_;
};

}  // namespace quorvalen
