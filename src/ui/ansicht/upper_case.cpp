#include "ui/ansicht/upper_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "util/utf8.h"

namespace quorvalen::ui {

std::string upper_case(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: no language's special rules (the Turkish dotted i stays as it is).
  unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string as_sentence(std::string_view text) {
  std::size_t first_end = 0;
  if (!text.empty()) next_scalar(text, first_end);
  std::string sentence = upper_case(text.substr(0, first_end));
  sentence += text.substr(first_end);
  if (sentence.empty() || sentence.back() != '.') sentence += '.';
  return sentence;
}

}  // namespace quorvalen::ui
