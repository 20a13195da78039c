/*
 * Formats a reader error, appending the position only when it has one.
 */
#include "json/error.h"

namespace quorvalen {

std::string JsonError::full_text() const {
  if (line == 0) return message;
  return message + " (Zeile " + std::to_string(line) + ", Spalte " + std::to_string(column) + ")";
}

}  // namespace quorvalen
