/*
 * Decodes and encodes UTF-8 one scalar value at a time. next_scalar rejects stray or too-high lead
 * bytes, missing continuation bytes, overlong forms, surrogates and values above U+10FFFF.
 * append_utf8 writes back values such as the ones next_scalar returns.
 */
#include "util/utf8.h"

namespace quorvalen {

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Requires pos < text.size().
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Stray continuation bytes 0x80 to 0xBF get length 0. Lead bytes above 0xF4 are rejected next,
  // since they would start values beyond U+10FFFF.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three and 0x07 for four.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      // Only the lead byte is consumed. For E2 82 41 this call gives U+FFFD, and the next calls
      // give U+FFFD for 0x82 and then 'A'.
      ++pos;
      return 0xFFFD;
    }
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms fail the minimum check: C0 80 decodes to 0, which is below 0x80.
  if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  // Picks 1 to 4 bytes by the value's range; U+00E9, for example, gives C3 A9.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace quorvalen
