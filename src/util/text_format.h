// Number and column formatting of the console texts: fixed decimals ("{:.1}") and columns
// whose widths count characters, not bytes.
#pragma once

#include <cstddef>
#include <string>

namespace quorvalen {

// The value with exactly `decimals` decimals, rounded as printf does; "NaN", "inf", "-inf"
// for the values that have no digits.
std::string fixed_decimals(double value, int decimals);

// The shortest decimal digits that read back as the same value, never in exponent form
// ("1" for 1.0, "0.026", "53.125"); "NaN", "inf", "-inf" for the values that have no digits.
std::string shortest_decimal(double value);
std::string shortest_decimal(float value);

// Characters of a UTF-8 text (code points).
std::size_t display_width(const std::string& text);

std::string pad_left(const std::string& text, std::size_t width);
std::string pad_right(const std::string& text, std::size_t width);

}  // namespace quorvalen
