// The regular expressions of the name-cleaning rules on std::wregex: ECMAScript syntax
// with the classic locale, so \d, \s, \b and case folding cover ASCII only; a leading
// "(?i)" becomes the icase flag; replacements insert groups written "${1}".
#pragma once

#include <regex>
#include <string>
#include <string_view>

#include "plattform/ergebnis.h"

namespace quorvalen {

struct RuleExpression {
  std::wregex expression;
  std::wstring replacement;
};

// Compiles the expression text; the error carries the regex facility's message.
Ergebnis<std::wregex> compile_expression(std::string_view text);

// Every non-overlapping match, left to right, replaced.
std::wstring replace_all(const std::wstring& text, const RuleExpression& rule);

// UTF-8 to code points and back; invalid input bytes become U+FFFD.
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(const std::wstring& text);

}  // namespace quorvalen
