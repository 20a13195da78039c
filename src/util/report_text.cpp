/*
 * Cleans free text in two passes. split_words first turns it into words of UTF-8 scalars, counting
 * controls as blanks and recording each word's character count. clean_report_text then keeps the
 * words before the first path-like one and joins them with single blanks. If the joined words
 * exceed REPORT_TEXT_WIDTH, it cuts at a whole word.
 */
#include "util/report_text.h"

#include <cstdint>
#include <vector>

#include "util/utf8.h"

namespace quorvalen {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

struct Word {
  std::string text;
  // Counts scalar values, not bytes; the width limit is measured in these counts.
  std::size_t characters = 0;
};

std::vector<Word> split_words(std::string_view text) {
  std::vector<Word> words;
  Word current;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next_scalar(text, pos);
    // A control such as ESC (0x1B) therefore splits words and never reaches the output.
    if (is_control_character(c)) c = U' ';
    if (is_white_space(c)) {
      if (current.characters > 0) words.push_back(std::move(current));
      current = Word{};
      continue;
    }
    append_utf8(current.text, c);
    ++current.characters;
  }
  if (current.characters > 0) words.push_back(std::move(current));
  return words;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "%NAME%"-like: some piece after a percent sign is made only of letters and underscores.
bool names_environment_variable(std::string_view word) {
  std::size_t percent = word.find('%');
  if (percent == std::string_view::npos) return false;
  std::string_view rest = word.substr(percent + 1);
  // Matches "%TEMP%" and also an unclosed "%abc". It does not match "50%", whose piece is empty,
  // or "%1", whose piece is a digit.
  while (true) {
    std::size_t next = rest.find('%');
    std::string_view piece = rest.substr(0, next);
    bool letters_only = !piece.empty();
    for (char c : piece) letters_only = letters_only && (is_ascii_letter(c) || c == '_');
    if (letters_only) return true;
    if (next == std::string_view::npos) return false;
    rest = rest.substr(next + 1);
  }
}

// Paths ("C:\x", "/home/x", "~/x", "D:daten") and variable references would leak user names.
bool is_path_like(std::string_view word) {
  if (word.find('\\') != std::string_view::npos) return true;
  if (word.find('/') != std::string_view::npos) return true;
  // A letter followed by a colon counts, as in "C:\" or "D:daten"; any other word of that form,
  // such as "x:", counts too.
  if (word.size() >= 2 && is_ascii_letter(word[0]) && word[1] == ':') return true;
  return names_environment_variable(word);
}

}  // namespace

std::string clean_report_text(std::string_view text) {
  std::vector<Word> words = split_words(text);
  bool cut_at_path = false;
  std::size_t kept_words = 0;
  std::size_t characters = 0;
  for (const Word& word : words) {
    if (is_path_like(word.text)) {
      cut_at_path = true;
      break;
    }
    // This is the length of the kept words joined by single blanks: one blank is counted before
    // every word except the first.
    characters += word.characters + (kept_words > 0 ? 1 : 0);
    ++kept_words;
  }
  words.resize(kept_words);

  std::string out;
  // Words are dropped for width only in this case; a text that fits is joined in full.
  if (characters > REPORT_TEXT_WIDTH) {
    std::size_t width = 0;
    for (const Word& word : words) {
      // This check reserves one blank even before the first word, so a first word fits only up to
      // 179 characters. A longer first word leaves only the ellipsis.
      if (width + 1 + word.characters > REPORT_TEXT_WIDTH) break;
      if (!out.empty()) out.push_back(' ');
      out += word.text;
      width += (width > 0 ? 1 : 0) + word.characters;
    }
    out += ELLIPSIS;
    return out;
  }
  for (const Word& word : words) {
    if (!out.empty()) out.push_back(' ');
    out += word.text;
  }
  // A text shortened only by a path gets the same single ellipsis as a text cut for width.
  if (cut_at_path) out += ELLIPSIS;
  return out;
}

}  // namespace quorvalen
