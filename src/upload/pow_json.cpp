/*
 * Parses JSON strictly into PowValue trees and writes them back compactly. A recursive descent
 * through parse_value reads each value. parse_elements and parse_members take callbacks, so the
 * same loops can build a tree, only check a value (a null out pointer) or stream entries as they
 * are read. Numbers keep their source text, and strings are checked as UTF-8 before their escapes
 * are decoded. stream_canonical_results uses these pieces to turn the top-level "results" array
 * into canonical entries, handed to a sink one at a time without building the whole document.
 */
#include "upload/pow_json.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "json/utf8.h"
#include "json/writer.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

// parse_value refuses any value at depth 33 or deeper, the top value being depth 0: a scalar
// inside 33 nested arrays fails, and one inside 32 passes.
constexpr unsigned MAX_DEPTH = 33;

PowJsonError error_at(std::string message, std::size_t position) { return PowJsonError{std::move(message), position}; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_white(std::string_view input, std::size_t& position) {
  while (position < input.size() && is_white(input[position])) ++position;
}

// Walks one encoded sequence at a time; a length of 0 means a bad sequence, and an empty view
// counts as valid.
bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = valid_utf8_sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// Reads exactly the first four characters as hex, in either case: "00e9z" gives 0xe9, while "0e9"
// or "0e9g" gives none.
std::optional<std::uint32_t> hex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text.substr(0, 4)) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

// Decodes the escapes of the raw string content into out; the fault text when one is bad.
std::optional<std::string> decode_escapes(std::string_view raw, std::string& out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // The check runs on raw bytes, so a literal tab is refused while the escape \t is accepted.
    if (static_cast<unsigned char>(c) < 0x20) return "control character in string";
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    const char e = raw[++i];  // the scan guarantees a byte after every backslash
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        auto code = hex4(raw.substr(i + 1));
        if (!code) return "bad \\u escape";
        // i now stands on the last hex digit, so the loop's ++i moves past the escape.
        i += 4;
        // A low surrogate is valid only as the second half of a pair, which is handled below.
        if (*code >= 0xdc00 && *code <= 0xdfff) return "lone low surrogate";
        if (*code >= 0xd800 && *code <= 0xdbff) {
          const auto low = raw.substr(i + 1, 2) == "\\u" ? hex4(raw.substr(i + 3)) : std::nullopt;
          if (!low || *low < 0xdc00 || *low > 0xdfff) return "lone high surrogate";
          i += 6;
          *code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
        }
        append_utf8(out, *code);
        break;
      }
      default: return std::string("unknown escape \\") + e;
    }
  }
  return std::nullopt;
}

std::variant<std::string, PowJsonError> parse_string(std::string_view input, std::size_t& position) {
  const std::size_t opening = position;
  std::size_t i = opening + 1;
  while (i < input.size() && input[i] != '"') i += input[i] == '\\' ? 2 : 1;
  if (i >= input.size()) return error_at("unterminated string", opening);
  const std::string_view raw = input.substr(opening + 1, i - opening - 1);
  // UTF-8 is checked on the raw bytes before decoding, and position moves only once the whole
  // string is accepted.
  if (!valid_utf8(raw)) return error_at("invalid UTF-8 in string", opening);
  std::string decoded;
  if (auto fault = decode_escapes(raw, decoded)) return error_at("invalid string: " + *fault, opening);
  position = i + 1;
  return decoded;
}

PowParse parse_literal(std::string_view input, std::size_t& position) {
  const std::string_view rest = input.substr(position);
  // Only the prefix is matched: "trueish" reads as true here, and the caller then fails on the
  // "ish" that follows.
  if (rest.substr(0, 4) == "true") {
    position += 4;
    return PowValue{true};
  }
  if (rest.substr(0, 5) == "false") {
    position += 5;
    return PowValue{false};
  }
  if (rest.substr(0, 4) == "null") {
    position += 4;
    return PowValue{};
  }
  return error_at("invalid literal", position);
}

PowParse parse_number(std::string_view input, std::size_t& position) {
  const std::size_t start = position;
  std::size_t i = start;
  auto digits = [&] {
    while (i < input.size() && input[i] >= '0' && input[i] <= '9') ++i;
  };
  // The scan is loose (a sign, digits, then fraction and exponent parts), and strtod_l decides
  // below whether the text is a number.
  if (i < input.size() && input[i] == '-') ++i;
  digits();
  if (i < input.size() && input[i] == '.') {
    ++i;
    digits();
  }
  if (i < input.size() && (input[i] == 'e' || input[i] == 'E')) {
    ++i;
    if (i < input.size() && (input[i] == '+' || input[i] == '-')) ++i;
    digits();
  }
  const std::string text(input.substr(start, i - start));
  // Any other starting character, such as '}' or 'x', scans no text and ends here.
  if (text.empty() || text == "-") return error_at("invalid number", start);
  // strtod reads the usual decimal forms (also .5 and 1.); the C locale keeps '.' the point.
  static const locale_t C_LOCALE = newlocale(LC_ALL_MASK, "C", locale_t{});
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, C_LOCALE);
  // Not the whole text (".", "1e", "e5") or an overflow; an underflow to zero is a number.
  if (end != text.c_str() + text.size() || !std::isfinite(value))
    return error_at("number is not finite: " + text, start);
  position = i;
  // The source text is kept, not the double, so 1.50 is written back as 1.50.
  return PowValue{PowNumber{text}};
}

// Writes with no white space and with members in parsed order; strings go through
// append_json_string from their decoded text, not their source spelling.
void write_compact(std::string& out, const PowValue& value) {
  struct Writer {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(const PowNumber& n) const { out += n.text; }
    void operator()(const std::string& s) const { append_json_string(out, s); }
    void operator()(const PowArray& elements) const {
      out.push_back('[');
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out.push_back(',');
        write_compact(out, elements[i]);
      }
      out.push_back(']');
    }
    void operator()(const PowObject& members) const {
      out.push_back('{');
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_json_string(out, members[i].first);
        out.push_back(':');
        write_compact(out, members[i].second);
      }
      out.push_back('}');
    }
  };
  std::visit(Writer{out}, value.inhalt);
}

std::optional<PowJsonError> parse_value(std::string_view input, std::size_t& position, unsigned depth, PowValue* out);

// position stands on '['; read_element(position) reads one element starting there.
template <class ReadElement>
std::optional<PowJsonError> parse_elements(std::string_view input, std::size_t& position,
                                           const ReadElement& read_element) {
  ++position;
  skip_white(input, position);
  // An empty array ends here; after that every element is required, so "[1,]" fails on the missing
  // element with "invalid number".
  if (position < input.size() && input[position] == ']') {
    ++position;
    return std::nullopt;
  }
  while (true) {
    skip_white(input, position);
    if (auto error = read_element(position)) return error;
    skip_white(input, position);
    if (position < input.size() && input[position] == ',') {
      ++position;
    } else if (position < input.size() && input[position] == ']') {
      ++position;
      return std::nullopt;
    } else {
      return error_at("expected ',' or ']'", position);
    }
  }
}

// position stands on '{'; read_member(name, position) reads the value of one member.
template <class ReadMember>
std::optional<PowJsonError> parse_members(std::string_view input, std::size_t& position,
                                          const ReadMember& read_member) {
  // A set, so an object of a million keys is not a million searches of a list.
  std::unordered_set<std::string> names;
  ++position;
  skip_white(input, position);
  if (position < input.size() && input[position] == '}') {
    ++position;
    return std::nullopt;
  }
  while (true) {
    skip_white(input, position);
    // After a comma a key is required, so {"a":1,} fails here.
    if (position >= input.size() || input[position] != '"') return error_at("object key must be a string", position);
    auto key = parse_string(input, position);
    if (auto* e = std::get_if<PowJsonError>(&key)) return *e;
    std::string& name = std::get<std::string>(key);
    // A duplicate is found before its value is read and is reported just past the key; the name
    // joins the set only after its value was read.
    if (names.contains(name)) return error_at("duplicate key \"" + name + "\"", position);
    skip_white(input, position);
    if (position >= input.size() || input[position] != ':') return error_at("expected ':'", position);
    ++position;
    skip_white(input, position);
    if (auto error = read_member(name, position)) return error;
    names.insert(std::move(name));
    skip_white(input, position);
    if (position < input.size() && input[position] == ',') {
      ++position;
    } else if (position < input.size() && input[position] == '}') {
      ++position;
      return std::nullopt;
    } else {
      return error_at("expected ',' or '}'", position);
    }
  }
}

PowParse parse_scalar(std::string_view input, std::size_t& position) {
  // The caller has made sure position is inside input.
  const char c = input[position];
  if (c == '"') {
    auto text = parse_string(input, position);
    if (auto* e = std::get_if<PowJsonError>(&text)) return *e;
    return PowValue{std::move(std::get<std::string>(text))};
  }
  if (c == 't' || c == 'f' || c == 'n') return parse_literal(input, position);
  return parse_number(input, position);
}

// One value starting at position, built into out; with out null it is only checked, so a
// value nobody needs costs no tree.
std::optional<PowJsonError> parse_value(std::string_view input, std::size_t& position, unsigned depth, PowValue* out) {
  if (depth >= MAX_DEPTH) return error_at("JSON nested too deeply", position);
  if (position >= input.size()) return error_at("unexpected end of JSON", position);
  if (input[position] == '[') {
    PowArray elements;
    auto error = parse_elements(input, position, [&](std::size_t& at) {
      // With out null the children get null too, so a value that is only checked builds no element
      // at any depth; with out set, each element is added before it is read.
      return parse_value(input, at, depth + 1, out == nullptr ? nullptr : &elements.emplace_back());
    });
    // out is set only on success, so a failed parse leaves it unchanged.
    if (!error && out != nullptr) out->inhalt = std::move(elements);
    return error;
  }
  if (input[position] == '{') {
    PowObject members;
    auto error = parse_members(input, position, [&](const std::string& name, std::size_t& at) {
      return parse_value(input, at, depth + 1,
                         out == nullptr ? nullptr : &members.emplace_back(name, PowValue{}).second);
    });
    if (!error && out != nullptr) out->inhalt = std::move(members);
    return error;
  }
  auto scalar = parse_scalar(input, position);
  if (auto* e = std::get_if<PowJsonError>(&scalar)) return *e;
  if (out != nullptr) *out = std::move(std::get<PowValue>(scalar));
  return std::nullopt;
}

// The document: white space, the value read_top reads at its position, white space, nothing else.
template <class ReadTop>
std::optional<PowJsonError> parse_document(std::string_view input, const ReadTop& read_top) {
  std::size_t position = 0;
  skip_white(input, position);
  if (auto error = read_top(position)) return error;
  skip_white(input, position);
  if (position < input.size()) return error_at("trailing data after JSON value", position);
  return std::nullopt;
}

// {"core":…,"unit":…,"raw":…} of one results entry.
void append_canonical_entry(std::string& out, const PowValue& entry) {
  // A missing member writes the fallback; an entry that is not an object has no members, so 5
  // gives {"core":null,"unit":null,"raw":[]}.
  auto member_or = [&](std::string_view key, std::string_view fallback) {
    if (const PowValue* found = entry.member(key)) {
      write_compact(out, *found);
    } else {
      out += fallback;
    }
  };
  // The three keys always come in this order, and any other member of the entry is dropped.
  out += "{\"core\":";
  member_or("core", "null");
  out += ",\"unit\":";
  member_or("unit", "null");
  out += ",\"raw\":";
  member_or("raw", "[]");
  out += '}';
}

}  // namespace

const PowValue* PowValue::member(std::string_view key) const {
  const auto* members = std::get_if<PowObject>(&inhalt);
  if (!members) return nullptr;
  // A linear search that returns the first match; parsed objects hold no duplicate names.
  for (const auto& [name, value] : *members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// For example "invalid literal at 12".
std::string PowJsonError::display() const { return message + " at " + std::to_string(position); }

// depth is the caller's nesting level, so the same limit holds for a value read inside a larger
// document.
PowParse parse_json_value(std::string_view input, std::size_t& position, unsigned depth) {
  PowValue value;
  if (auto error = parse_value(input, position, depth, &value)) return *error;
  return value;
}

PowParse parse_json_document(std::string_view input) {
  PowValue value;
  if (auto error = parse_document(input, [&](std::size_t& at) { return parse_value(input, at, 0, &value); })) {
    return *error;
  }
  return value;
}

std::string write_json_compact(const PowValue& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

std::optional<PowJsonError> stream_canonical_results(std::string_view input, const CanonicalSink& sink) {
  // The sink gets '[' at once; on an error it has had '[' and the entries before the fault, but no
  // closing ']'.
  sink("[");
  bool first_entry = true;
  std::string piece;
  auto read_entry = [&](std::size_t& at) -> std::optional<PowJsonError> {
    PowValue entry;
    // Entries sit at depth 2, inside the top object and the results array.
    if (auto error = parse_value(input, at, 2, &entry)) return error;
    piece.clear();
    if (!first_entry) piece += ',';
    first_entry = false;
    append_canonical_entry(piece, entry);
    sink(piece);
    return std::nullopt;
  };
  auto read_member = [&](const std::string& name, std::size_t& at) {
    // Only a "results" member of the top-level object whose value is an array is streamed; any
    // other member, or a results value of another type, is only checked.
    if (name == "results" && at < input.size() && input[at] == '[') return parse_elements(input, at, read_entry);
    return parse_value(input, at, 1, nullptr);
  };
  auto error = parse_document(input, [&](std::size_t& at) {
    // A top value that is not an object is checked and gives the empty array "[]"; so does an
    // object without results.
    if (at < input.size() && input[at] == '{') return parse_members(input, at, read_member);
    return parse_value(input, at, 0, nullptr);
  });
  if (error) return error;
  sink("]");
  return std::nullopt;
}

}  // namespace quorvalen
