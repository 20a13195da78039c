// Walking and building UTF-8 text one scalar value at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvalen {

// Decodes the scalar value at `pos` and advances past it; a malformed sequence yields U+FFFD
// and consumes one byte.
char32_t next_scalar(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

// C0 controls, DEL and the C1 controls U+0080 to U+009F: none may reach a terminal raw.
inline bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Unicode's White_Space property.
inline bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace quorvalen
