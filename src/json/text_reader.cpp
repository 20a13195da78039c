/*
 * Reads JSON text as a pull parser: one byte position pos_ moves through a string_view while
 * levels_ holds an entry per open array or object. A caller asks peek for the kind of the next
 * value, then calls the matching read_ method, or begin_object or begin_array followed by next_key
 * or next_element until they signal the end, consuming each member's value in between. A level's
 * has_member flag decides whether a comma must come before the next member, and the closing
 * bracket pops the level. Every error goes through fail, which turns pos_ into a line and column
 * and throws JsonError.
 */
#include "json/text_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "json/utf8.h"
#include "util/utf8.h"

namespace quorvalen {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// from_chars reports out-of-range for both overflow and underflow; only overflow is an
// error, a value too small for a double reads as zero.
bool overflows(std::string_view token) {
  // Reached only after from_chars reported out of range, so the sign of the decimal magnitude
  // decides: leading is the position of the first non-zero digit, exponent the written one. For
  // 123e400 that is 2 + 400 > 0, an error; for 0.00012e-400 it is -4 - 400, read as zero.
  std::size_t p = (token[0] == '-') ? 1 : 0;
  long long leading = 0;  // decimal position of the first non-zero digit
  bool found = false;
  long long int_digits = 0;
  while (p < token.size() && is_digit(token[p])) {
    if (!found && token[p] != '0') found = true;
    if (found) ++int_digits;
    ++p;
  }
  if (found) {
    leading = int_digits - 1;
  } else if (p < token.size() && token[p] == '.') {
    ++p;
    long long zeros = 0;
    while (p < token.size() && token[p] == '0') ++zeros, ++p;
    leading = -zeros - 1;
  }
  while (p < token.size() && token[p] != 'e' && token[p] != 'E') ++p;
  long long exponent = 0;
  if (p < token.size()) {
    ++p;
    bool negative = token[p] == '-';
    if (token[p] == '-' || token[p] == '+') ++p;
    // Capped at one million so a long digit run cannot overflow long long; a capped value is far
    // outside the double range either way.
    for (; p < token.size(); ++p) exponent = std::min<long long>(exponent * 10 + (token[p] - '0'), 1'000'000);
    if (negative) exponent = -exponent;
  }
  return leading + exponent > 0;
}

// The text may come from a server: only printable ASCII is quoted as it is, any other byte
// (a control character, part of a multi-byte character) is named by its value.
std::string byte_text(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes 0x21 to 0x7E are quoted; the space and every other byte come out as 0x followed by two
  // hex digits.
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  constexpr char HEX[] = "0123456789ABCDEF";
  return std::string("0x") + HEX[byte >> 4] + HEX[byte & 0xF];
}

}  // namespace

double JsonNumber::as_double() const {
  switch (kind) {
    case Kind::Unsigned: return static_cast<double>(u);
    case Kind::Signed: return static_cast<double>(i);
    case Kind::Float: return f;
  }
  return f;
}

std::string JsonNumber::integer_text() const {
  if (kind == Kind::Unsigned) return std::to_string(u);
  if (kind == Kind::Signed) return std::to_string(i);
  return {};
}

JsonTextReader::JsonTextReader(std::string_view text, std::size_t nesting_limit)
    : text_(text), nesting_limit_(nesting_limit) {}

void JsonTextReader::fail(JsonErrorKind kind, std::string message) const {
  JsonError error{kind, std::move(message), 1, 1};
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++error.line;
      line_start = i + 1;
    }
  }
  error.column = pos_ - line_start + 1;
  throw error;
}

// A TrailingText error at pos_, which next_element left just past the comma before the surplus
// element.
void JsonTextReader::too_many_elements(std::size_t fields) const {
  fail(JsonErrorKind::TrailingText, "Array hat mehr als " + std::to_string(fields) + " Elemente");
}

void JsonTextReader::skip_whitespace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

// Classifies by the first byte only and consumes nothing, so a misspelt literal such as tru is
// refused later by read_bool.
JsonToken JsonTextReader::peek() {
  skip_whitespace();
  if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet, wo ein Wert stehen muss");
  char c = text_[pos_];
  switch (c) {
    case '{': return JsonToken::Object;
    case '[': return JsonToken::Array;
    case '"': return JsonToken::String;
    case 't':
    case 'f': return JsonToken::Bool;
    case 'n': return JsonToken::Null;
    default:
      if (c == '-' || is_digit(c)) return JsonToken::Number;
      fail(JsonErrorKind::Syntax, "unerwartetes Zeichen " + byte_text(c));
  }
}

void JsonTextReader::expect(char c, const char* what) {
  skip_whitespace();
  if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, std::string("Text endet vor ") + what);
  if (text_[pos_] != c) fail(JsonErrorKind::Syntax, std::string("erwartet ") + what);
  ++pos_;
}

void JsonTextReader::read_null() {
  peek();
  // substr shortens at the end of text, so a cut-off nul compares unequal instead of reading past
  // the end; bytes after the word, as in nullx, are left for the caller's next step.
  if (text_.substr(pos_, 4) != "null") fail(JsonErrorKind::Syntax, "ungueltiges Wort");
  pos_ += 4;
}

bool JsonTextReader::read_bool() {
  peek();
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    return false;
  }
  fail(JsonErrorKind::Syntax, "ungueltiges Wort");
}

JsonNumber JsonTextReader::read_number() {
  peek();
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail(JsonErrorKind::Syntax, "ungueltige Zahl");
  // A leading 0 ends the integer part, so in 01 only the 0 is read and the 1 is refused by
  // whatever reads next.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  bool integral = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integral = false;
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail(JsonErrorKind::Syntax, "ungueltige Zahl");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail(JsonErrorKind::Syntax, "ungueltige Zahl");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  JsonNumber number;
  // The magnitude is parsed without the minus; above 2^64-1 from_chars fails and the token falls
  // through to the float path.
  if (integral) {
    const char* first = token.data() + (negative ? 1 : 0);
    const char* last = token.data() + token.size();
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(first, last, magnitude);
    if (ec == std::errc() && end == last) {
      if (!negative) {
        number.kind = JsonNumber::Kind::Unsigned;
        number.u = magnitude;
        return number;
      }
      // 2^63 is the largest magnitude a negative int64 holds; it maps straight to the minimum
      // because negating it as int64 would overflow. A magnitude of 0, the token -0, goes on to
      // the float path as -0.0.
      constexpr std::uint64_t limit = std::uint64_t{1} << 63;
      if (magnitude != 0 && magnitude <= limit) {
        number.kind = JsonNumber::Kind::Signed;
        number.i =
            magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
        return number;
      }
    }
  }
  number.kind = JsonNumber::Kind::Float;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number.f);
  // Out of range is an error only on overflow; an underflow reads as a zero with the token's sign,
  // and on error pos_ returns to the number's start for the column.
  if (ec == std::errc::result_out_of_range) {
    if (overflows(token)) {
      pos_ = start;
      fail(JsonErrorKind::Syntax, "Zahl ausserhalb des Bereichs");
    }
    number.f = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != token.data() + token.size()) {
    pos_ = start;
    fail(JsonErrorKind::Syntax, "ungueltige Zahl");
  }
  return number;
}

void JsonTextReader::append_escape(std::string& out) {
  // pos_ stands on the character after the backslash.
  if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einer Zeichenkette");
  char c = text_[pos_++];
  switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: --pos_; fail(JsonErrorKind::Syntax, "ungueltige Escape-Folge");
  }
  auto read_hex4 = [this]() -> std::uint32_t {
    // All four digits must lie inside the text before any is read, so a cut-off escape is an
    // end-of-text error.
    if (pos_ + 4 > text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einer Escape-Folge");
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int h = hex_value(text_[pos_]);
      if (h < 0) fail(JsonErrorKind::Syntax, "ungueltige Escape-Folge");
      v = v * 16 + static_cast<std::uint32_t>(h);
      ++pos_;
    }
    return v;
  };
  std::uint32_t cp = read_hex4();
  if (cp >= 0xDC00 && cp <= 0xDFFF) fail(JsonErrorKind::Syntax, "einzelnes Surrogat in Escape-Folge");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") fail(JsonErrorKind::Syntax, "einzelnes Surrogat in Escape-Folge");
    pos_ += 2;
    std::uint32_t low = read_hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail(JsonErrorKind::Syntax, "einzelnes Surrogat in Escape-Folge");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
}

void JsonTextReader::append_utf8_sequence(std::string& out) {
  // A length of 0 means no valid UTF-8 sequence starts at pos_; otherwise that many bytes are
  // copied unchanged.
  std::size_t length = valid_utf8_sequence_length(text_.substr(pos_));
  if (length == 0) fail(JsonErrorKind::Syntax, "ungueltiges UTF-8 in Zeichenkette");
  out.append(text_.substr(pos_, length));
  pos_ += length;
}

// Copies runs of plain ASCII with one append, then handles the byte that stopped the run: the
// closing quote ends the string, a backslash starts an escape, a control byte is refused and a
// byte of 0x80 or above must start valid UTF-8.
std::string JsonTextReader::read_string() {
  if (peek() != JsonToken::String) fail(JsonErrorKind::Syntax, "erwartet eine Zeichenkette");
  ++pos_;
  std::string out;
  while (true) {
    std::size_t run = pos_;
    while (run < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einer Zeichenkette");
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      ++pos_;
      append_escape(out);
    } else if (c < 0x20) {
      fail(JsonErrorKind::Syntax, "Steuerzeichen in Zeichenkette");
    } else {
      append_utf8_sequence(out);
    }
  }
}

void JsonTextReader::open_level(bool object) {
  // Checked before the bracket is consumed: with the limit of 127, opening a 128th nested level
  // fails with pos_ on that bracket.
  if (levels_.size() >= nesting_limit_) {
    fail(JsonErrorKind::Nesting, "Verschachtelung tiefer als " + std::to_string(nesting_limit_) + " Ebenen");
  }
  ++pos_;
  levels_.push_back({object, false});
}

void JsonTextReader::begin_object() {
  if (peek() != JsonToken::Object) fail(JsonErrorKind::Syntax, "erwartet '{'");
  open_level(true);
}

// A comma is required once the level has a member, and a key must follow it, so {"a":1,} is
// refused. The caller must consume the key's value before calling again.
std::optional<std::string> JsonTextReader::next_key() {
  skip_whitespace();
  if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einem Objekt");
  if (text_[pos_] == '}') {
    ++pos_;
    levels_.pop_back();
    return std::nullopt;
  }
  if (levels_.back().has_member) {
    if (text_[pos_] != ',') fail(JsonErrorKind::Syntax, "erwartet ',' oder '}'");
    ++pos_;
    skip_whitespace();
    if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einem Objekt");
  }
  if (text_[pos_] != '"') fail(JsonErrorKind::Syntax, "erwartet einen Schluessel");
  levels_.back().has_member = true;
  std::string key = read_string();
  expect(':', "':'");
  return key;
}

void JsonTextReader::begin_array() {
  if (peek() != JsonToken::Array) fail(JsonErrorKind::Syntax, "erwartet '['");
  open_level(false);
}

// Nothing is checked after the comma here: in [1,] or [,1] the caller's next peek meets the
// bracket or comma and refuses it.
bool JsonTextReader::next_element() {
  skip_whitespace();
  if (pos_ >= text_.size()) fail(JsonErrorKind::EndOfText, "Text endet in einem Array");
  if (text_[pos_] == ']') {
    ++pos_;
    levels_.pop_back();
    return false;
  }
  if (levels_.back().has_member) {
    if (text_[pos_] != ',') fail(JsonErrorKind::Syntax, "erwartet ',' oder ']'");
    ++pos_;
  }
  levels_.back().has_member = true;
  return true;
}

void JsonTextReader::skip_value() {
  // Iterative, so a deep value costs no stack; the nesting limit still applies.
  const std::size_t base = levels_.size();
  // Reads one scalar or opens one container, then advances the open levels above base; each
  // further member sends it round to consume that value. Skipping [1,[2]]: open, read 1, open,
  // read 2, close, close, back at base, return.
  while (true) {
    switch (peek()) {
      case JsonToken::Null: read_null(); break;
      case JsonToken::Bool: read_bool(); break;
      case JsonToken::Number: read_number(); break;
      case JsonToken::String: read_string(); break;
      case JsonToken::Array: begin_array(); break;
      case JsonToken::Object: begin_object(); break;
    }
    bool another = false;
    while (levels_.size() > base && !another) {
      // next_key has already consumed the key and its colon, so the next round reads only the
      // value.
      another = levels_.back().object ? next_key().has_value() : next_element();
    }
    if (!another) return;
  }
}

void JsonTextReader::finish() {
  skip_whitespace();
  if (pos_ < text_.size()) fail(JsonErrorKind::TrailingText, "Text nach dem Wert");
}

}  // namespace quorvalen
