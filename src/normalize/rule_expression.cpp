#include "normalize/rule_expression.h"

#include <locale>

#include "json/utf8.h"

namespace quorvalen {

std::wstring utf8_to_wide(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::wstring wide;
  std::size_t i = 0;
  while (i < valid.size()) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    wide.push_back(static_cast<wchar_t>(code));
    i += length;
  }
  return wide;
}

std::string wide_to_utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    auto code = static_cast<std::uint32_t>(c);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

Ergebnis<std::wregex> compile_expression(std::string_view text) {
  std::wstring pattern = utf8_to_wide(text);
  auto flags = std::regex::ECMAScript;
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
