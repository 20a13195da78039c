/*
 * Checks UTF-8 one sequence at a time against the Unicode well-formed byte ranges. scan_sequence
 * measures the sequence at the front of a view and says whether it is well-formed.
 * valid_utf8_sequence_length reports that length only for a valid sequence. to_valid_utf8 walks
 * the whole text, copying valid sequences and writing one U+FFFD for each ill-formed prefix.
 */
#include "json/utf8.h"

namespace quorvalen {

namespace {

struct Scan {
  std::size_t length;  // bytes belonging to the sequence (valid or its ill-formed prefix)
  bool valid;
};

// Follows the well-formed byte table of Unicode: the second byte's range depends on the lead.
Scan scan_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // A byte below 0x80 is a complete one-byte sequence.
  if (lead < 0x80) return {1, true};
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, the leads 0xC0 and 0xC1, and leads above 0xF4 start no sequence; one
    // byte is still consumed so that the caller moves forward.
    return {1, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end counts the bytes seen so far: "\xE2\x82" at the end gives {2,
    // false}, so to_valid_utf8 writes one U+FFFD for both bytes.
    if (k >= text.size()) return {k, false};
    const unsigned char c = byte(k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    // The offending byte is not counted: for "\xC3A" the result is {1, false}, and 'A' is then
    // scanned again as its own sequence.
    if (c < lo || c > hi) return {k, false};
  }
  return {need + 1, true};
}

}  // namespace

std::size_t valid_utf8_sequence_length(std::string_view text) {
  if (text.empty()) return 0;
  Scan s = scan_sequence(text);
  return s.valid ? s.length : 0;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    Scan s = scan_sequence(text.substr(pos));
    if (s.valid) {
      out.append(text.substr(pos, s.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // s.length is at least 1 in every branch of scan_sequence, so the loop always advances.
    pos += s.length;
  }
  return out;
}

}  // namespace quorvalen
