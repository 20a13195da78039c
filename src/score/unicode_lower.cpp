#include "score/unicode_lower.h"

#include <cstdint>

namespace quorvalen {
namespace {

// A block of upper-case letters whose lower-case forms follow one pattern.
struct CaseRange {
  char32_t first;
  char32_t last;
  // Offset added to an upper-case letter; 0 means alternating pairs (upper, lower, ...).
  std::int32_t offset;
  // For alternating pairs: whether the upper-case letters sit on even code points.
  bool upper_even = true;
};

// lower_of returns on the first range that contains a code point, so a code point here never
// reaches SINGLE_CASES. An offset example: 0x0400 + 80 = 0x0450.
constexpr CaseRange CASE_RANGES[] = {
    {U'A', U'Z', 32},
    {0x00C0, 0x00D6, 32},
    {0x00D8, 0x00DE, 32},
    {0x0100, 0x012F, 0},
    {0x0132, 0x0137, 0},
    {0x0139, 0x0148, 0, false},
    {0x014A, 0x0177, 0},
    {0x0179, 0x017E, 0, false},
    {0x0182, 0x0185, 0},
    {0x01A0, 0x01A5, 0},
    {0x01CD, 0x01DC, 0, false},
    {0x01DE, 0x01EF, 0},
    {0x01F8, 0x021F, 0},
    {0x0222, 0x0233, 0},
    {0x0246, 0x024F, 0},
    {0x0388, 0x038A, 37},
    {0x038E, 0x038F, 63},
    {0x0391, 0x03A1, 32},
    {0x03A3, 0x03AB, 32},
    {0x03D8, 0x03EF, 0},
    {0x0400, 0x040F, 80},
    {0x0410, 0x042F, 32},
    {0x0460, 0x0481, 0},
    {0x048A, 0x04BF, 0},
    {0x04C1, 0x04CE, 0, false},
    {0x04D0, 0x052F, 0},
    {0x1E00, 0x1E95, 0},
    {0x1EA0, 0x1EFF, 0},
    {0xFF21, 0xFF3A, 32},
};

struct SingleCase {
  char32_t upper;
  char32_t lower;
};

// Several upper forms can share one lower form, such as 0x01C4 and 0x01C5, which both give 0x01C6.
constexpr SingleCase SINGLE_CASES[] = {
    {0x0178, 0x00FF}, {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0187, 0x0188}, {0x0189, 0x0256},
    {0x018A, 0x0257}, {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259}, {0x0190, 0x025B},
    {0x0191, 0x0192}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268},
    {0x0198, 0x0199}, {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A7, 0x01A8},
    {0x01A9, 0x0283}, {0x01AC, 0x01AD}, {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B1, 0x028A},
    {0x01B2, 0x028B}, {0x01B3, 0x01B4}, {0x01B5, 0x01B6}, {0x01B7, 0x0292}, {0x01B8, 0x01B9},
    {0x01BC, 0x01BD}, {0x01C4, 0x01C6}, {0x01C5, 0x01C6}, {0x01C7, 0x01C9}, {0x01C8, 0x01C9},
    {0x01CA, 0x01CC}, {0x01CB, 0x01CC}, {0x01F1, 0x01F3}, {0x01F2, 0x01F3}, {0x01F4, 0x01F5},
    {0x01F6, 0x0195}, {0x01F7, 0x01BF}, {0x0220, 0x019E}, {0x023A, 0x2C65}, {0x023B, 0x023C},
    {0x023D, 0x019A}, {0x023E, 0x2C66}, {0x0241, 0x0242}, {0x0243, 0x0180}, {0x0244, 0x0289},
    {0x0245, 0x028C}, {0x0370, 0x0371}, {0x0372, 0x0373}, {0x0376, 0x0377}, {0x037F, 0x03F3},
    {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x03CF, 0x03D7}, {0x03F4, 0x03B8}, {0x03F7, 0x03F8},
    {0x03F9, 0x03F2}, {0x03FA, 0x03FB}, {0x03FD, 0x037B}, {0x03FE, 0x037C}, {0x03FF, 0x037D},
    {0x04C0, 0x04CF}, {0x1E9E, 0x00DF}, {0x212A, 0x006B}, {0x212B, 0x00E5}, {0x2126, 0x03C9},
};

char32_t lower_of(char32_t c) {
  for (const CaseRange& range : CASE_RANGES) {
    if (c < range.first || c > range.last) continue;
    if (range.offset != 0) return c + range.offset;
    // In range 0x0100–0x012F (upper_even), 0x0100 gives 0x0101, and 0x0101 stays. In 0x0139–0x0148
    // (odd upper), 0x0139 gives 0x013A.
    bool is_upper = ((c & 1) == 0) == range.upper_even;
    return is_upper ? c + 1 : c;
  }
  for (const SingleCase& single : SINGLE_CASES) {
    if (single.upper == c) return single.lower;
  }
  return c;
}

// Standard UTF-8 encoding by size of the code point: 0x00E9 gives the bytes C3 A9.
void append_utf8(std::string& out, char32_t c) {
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

// Length of the well-formed UTF-8 sequence at `pos` and its code point; 0 when malformed.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& c) {
  // Lead bytes C0, C1 and F5–FF are rejected outright; the `minimum` check catches overlong 3- and
  // 4-byte forms. Surrogates and values above 0x10FFFF are refused as well.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  std::size_t length;
  char32_t minimum;
  if (lead < 0x80) { c = lead; return 1; }
  if (lead >= 0xC2 && lead <= 0xDF) { length = 2; c = lead & 0x1F; minimum = 0x80; }
  else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; c = lead & 0x0F; minimum = 0x800; }
  else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; c = lead & 0x07; minimum = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text counts as malformed.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::string out;
  // Only a starting size: 0x023A (2 bytes) lowers to 0x2C65 (3 bytes).
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    std::size_t length = decode(text, pos, c);
    if (length == 0) {
      // Moving on by one byte lets the next byte be tried as a fresh lead byte.
      out.push_back(text[pos++]);
      continue;
    }
    if (c == 0x0130) {
      // Capital I with dot above lower-cases to i followed by a combining dot above.
      out.append("i\xCC\x87");
    } else {
      append_utf8(out, lower_of(c));
    }
    pos += length;
  }
  return out;
}

}  // namespace quorvalen
