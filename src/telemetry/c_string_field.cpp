/*
 * Turns a fixed-size character field into a string. Each position is checked as a UTF-8 sequence:
 * valid sequences are copied whole, and each invalid byte is replaced and skipped on its own.
 * Leading and trailing ASCII white space is trimmed afterwards.
 */
#include "telemetry/c_string_field.h"

#include <cstring>

namespace quorvalen {
namespace {

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[i], or 0 when it is invalid.
size_t valid_sequence_length(const unsigned char* text, size_t i, size_t size) {
  unsigned char c = text[i];
  if (c < 0x80) return 1;
  size_t length;
  uint32_t code;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    code = c & 0x07;
  } else return 0;
  // A sequence cut off by the end of the used bytes counts as invalid.
  if (i + length > size) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((text[i + k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[i + k] & 0x3F);
  }
  // These checks reject overlong forms, code points past 0x10FFFF and surrogates. For example, C0
  // 80 decodes to 0, which is below 0x80, so it is rejected.
  static constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string c_string_field(const char* field, size_t size) {
  // strnlen stops at size, so the field needs no terminating NUL.
  size_t used = strnlen(field, size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(field);
  std::string text;
  for (size_t i = 0; i < used;) {
    size_t length = valid_sequence_length(bytes, i, used);
    // Stray continuation bytes match no lead pattern, so each one gets its own replacement.
    if (length == 0) {
      text += REPLACEMENT;
      ++i;
    } else {
      text.append(field + i, length);
      i += length;
    }
  }
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace quorvalen
