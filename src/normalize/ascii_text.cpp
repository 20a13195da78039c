/*
 * Copies the text, changing case only in bytes A–Z or a–z; all other bytes, UTF-8 sequences
 * included, pass through unchanged.
 */
#include "normalize/ascii_text.h"

namespace quorvalen {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace quorvalen
