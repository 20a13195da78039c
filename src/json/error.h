// Errors of the JSON readers: one kind, a message and the position where reading stopped.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "plattform/ergebnis.h"

namespace quorvalen {

enum class JsonErrorKind {
  Syntax,          // malformed JSON text
  EndOfText,       // the text ends where a value is needed
  Type,            // a value of the wrong JSON type
  Value,           // an integer outside the field's range
  Length,          // an array form that ends before a field without default (or, from a value tree, is too long)
  DuplicateField,  // a field name given twice in one object
  MissingField,    // a required field not given
  TrailingText,    // more than whitespace after the value, or more array elements than fields
  Nesting,         // arrays and objects nested deeper than the limit
};

struct JsonError {
  JsonErrorKind kind = JsonErrorKind::Syntax;
  std::string message;
  // 1-based; 0 when the input was a value tree and has no position.
  std::size_t line = 0;
  std::size_t column = 0;

  // The message with its position, e.g. "... (Zeile 3, Spalte 7)".
  std::string full_text() const;
};

// The outcome of a JSON reader: a value or a JsonError.
template <class T>
class [[nodiscard]] JsonResult {
 public:
  JsonResult(T value) : inhalt_(std::in_place_index<0>, std::move(value)) {}
  JsonResult(JsonError error) : inhalt_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return inhalt_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(inhalt_); }
  const T& value() const& { return std::get<0>(inhalt_); }
  T&& value() && { return std::get<0>(std::move(inhalt_)); }
  const JsonError& error() const { return std::get<1>(inhalt_); }

  // For flows that only pass the German text on.
  Ergebnis<T> to_ergebnis() && {
    if (ok()) return std::move(*this).value();
    return fehler(error().full_text());
  }

 private:
  std::variant<T, JsonError> inhalt_;
};

}  // namespace quorvalen
