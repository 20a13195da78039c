/*
 * Formats numbers and pads columns for console output. fixed_decimals rounds as printf does,
 * shortest_decimal uses std::to_chars in fixed notation, and the pad functions measure width in
 * code points through display_width.
 */
#include "util/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvalen {

std::string fixed_decimals(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The largest double prints 309 integer digits, so 400 bytes hold it together with a sign, a
  // point, the terminator and up to 88 decimals.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

namespace {

template <class F>
std::string shortest_fixed(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // The float overload gives the float's own shortest digits, so 0.1f yields "0.1". A failed
  // conversion yields an empty string.
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string shortest_decimal(double value) { return shortest_fixed(value); }
std::string shortest_decimal(float value) { return shortest_fixed(value); }

std::size_t display_width(const std::string& text) {
  std::size_t width = 0;
  // Counts every byte that is not a continuation byte (10xxxxxx), so "é", which takes two bytes,
  // counts as 1.
  for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

std::string pad_left(const std::string& text, std::size_t width) {
  std::size_t w = display_width(text);
  // Text already as wide as the width or wider comes back unchanged; it is never cut.
  return w >= width ? text : std::string(width - w, ' ') + text;
}

std::string pad_right(const std::string& text, std::size_t width) {
  std::size_t w = display_width(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}

}  // namespace quorvalen
