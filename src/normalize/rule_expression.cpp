/*
 * Converts between UTF-8 and code-point strings and drives std::wregex for the cleaning rules:
 * compile_expression builds a pattern, and replace_all rewrites every match with the rule's
 * replacement.
 */
#include "normalize/rule_expression.h"

#include <locale>

#include "json/utf8.h"
#include "util/utf8.h"

namespace quorvalen {

std::wstring utf8_to_wide(std::string_view text) {
  // Repaired first, with the replacement rule of every record text.
  const std::string valid = to_valid_utf8(text);
  std::wstring wide;
  for (std::size_t pos = 0; pos < valid.size();) wide.push_back(static_cast<wchar_t>(next_scalar(valid, pos)));
  return wide;
}

std::string wide_to_utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    auto code = static_cast<char32_t>(c);
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they become U+FFFD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    append_utf8(out, code);
  }
  return out;
}

Ergebnis<std::wregex> compile_expression(std::string_view text) {
  std::wstring pattern = utf8_to_wide(text);
  auto flags = std::regex::ECMAScript;
  // Only a "(?i)" at the very start is turned into the flag; anywhere else it stays in the
  // ECMAScript pattern.
  if (pattern.rfind(L"(?i)", 0) == 0) {
    pattern.erase(0, 4);
    flags |= std::regex::icase;
  }
  try {
    std::wregex expression;
    // The classic locale keeps \d, \s, \b and case folding to ASCII.
    expression.imbue(std::locale::classic());
    expression.assign(pattern, flags);
    return expression;
  } catch (const std::regex_error& error) {
    return fehler(error.what());
  }
}

// Copies the text between matches unchanged and expands the replacement once per match.
std::wstring replace_all(const std::wstring& text, const RuleExpression& rule) {
  std::wstring out;
  auto last = text.cbegin();
  for (std::wsregex_iterator it(text.begin(), text.end(), rule.expression), end; it != end; ++it) {
    const std::wsmatch& match = *it;
    out.append(last, match[0].first);
    const std::wstring& r = rule.replacement;
    for (std::size_t i = 0; i < r.size(); ++i) {
      // "${n}" inserts group n; everything else is literal.
      if (r[i] == L'$' && i + 1 < r.size() && r[i + 1] == L'{') {
        std::size_t close = r.find(L'}', i + 2);
        if (close != std::wstring::npos && close > i + 2 && close - i - 2 <= 4 &&
            r.find_first_not_of(L"0123456789", i + 2) == close) {
          const std::size_t group = std::stoul(r.substr(i + 2, close - i - 2));
          if (group < match.size() && match[group].matched) out.append(match[group].first, match[group].second);
          i = close;
          continue;
        }
      }
      out.push_back(r[i]);
    }
    last = match[0].second;
  }
  out.append(last, text.cend());
  return out;
}

}  // namespace quorvalen
