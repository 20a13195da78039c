#include "upload/pow_json.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "json/utf8.h"
#include "json/writer.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

constexpr unsigned MAX_DEPTH = 33;

PowJsonError error_at(std::string message, std::size_t position) { return PowJsonError{std::move(message), position}; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_white(std::string_view input, std::size_t& position) {
  while (position < input.size() && is_white(input[position])) ++position;
}

bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = valid_utf8_sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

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
        i += 4;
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
  if (!valid_utf8(raw)) return error_at("invalid UTF-8 in string", opening);
  std::string decoded;
  if (auto fault = decode_escapes(raw, decoded)) return error_at("invalid string: " + *fault, opening);
  position = i + 1;
  return decoded;
}

PowParse parse_literal(std::string_view input, std::size_t& position) {
  const std::string_view rest = input.substr(position);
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
  if (text.empty() || text == "-") return error_at("invalid number", start);
  // strtod reads the usual decimal forms (also .5 and 1.); the C locale keeps '.' the point.
  static const locale_t C_LOCALE = newlocale(LC_ALL_MASK, "C", locale_t{});
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, C_LOCALE);
  // Not the whole text (".", "1e", "e5") or an overflow; an underflow to zero is a number.
  if (end != text.c_str() + text.size() || !std::isfinite(value))
    return error_at("number is not finite: " + text, start);
  position = i;
  return PowValue{PowNumber{text}};
}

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

}  // namespace

const PowValue* PowValue::member(std::string_view key) const {
  const auto* members = std::get_if<PowObject>(&inhalt);
  if (!members) return nullptr;
  for (const auto& [name, value] : *members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string PowJsonError::display() const { return message + " at " + std::to_string(position); }

PowParse parse_json_value(std::string_view input, std::size_t& position, unsigned depth) {
  if (depth >= MAX_DEPTH) return error_at("JSON nested too deeply", position);
  if (position >= input.size()) return error_at("unexpected end of JSON", position);
  const char c = input[position];
  if (c == '"') {
    auto text = parse_string(input, position);
    if (auto* e = std::get_if<PowJsonError>(&text)) return *e;
    return PowValue{std::move(std::get<std::string>(text))};
  }
  if (c == '[') {
    PowArray elements;
    ++position;
    skip_white(input, position);
    if (position < input.size() && input[position] == ']') {
      ++position;
      return PowValue{std::move(elements)};
    }
    while (true) {
      skip_white(input, position);
      auto element = parse_json_value(input, position, depth + 1);
      if (auto* e = std::get_if<PowJsonError>(&element)) return *e;
      elements.push_back(std::move(std::get<PowValue>(element)));
      skip_white(input, position);
      if (position < input.size() && input[position] == ',') {
        ++position;
      } else if (position < input.size() && input[position] == ']') {
        ++position;
        return PowValue{std::move(elements)};
      } else {
        return error_at("expected ',' or ']'", position);
      }
    }
  }
  if (c == '{') {
    PowObject members;
    ++position;
    skip_white(input, position);
    if (position < input.size() && input[position] == '}') {
      ++position;
      return PowValue{std::move(members)};
    }
    while (true) {
      skip_white(input, position);
      if (position >= input.size() || input[position] != '"') return error_at("object key must be a string", position);
      auto key = parse_string(input, position);
      if (auto* e = std::get_if<PowJsonError>(&key)) return *e;
      std::string& name = std::get<std::string>(key);
      for (const auto& member : members) {
        if (member.first == name) return error_at("duplicate key \"" + name + "\"", position);
      }
      skip_white(input, position);
      if (position >= input.size() || input[position] != ':') return error_at("expected ':'", position);
      ++position;
      skip_white(input, position);
      auto value = parse_json_value(input, position, depth + 1);
      if (auto* e = std::get_if<PowJsonError>(&value)) return *e;
      members.emplace_back(std::move(name), std::move(std::get<PowValue>(value)));
      skip_white(input, position);
      if (position < input.size() && input[position] == ',') {
        ++position;
      } else if (position < input.size() && input[position] == '}') {
        ++position;
        return PowValue{std::move(members)};
      } else {
        return error_at("expected ',' or '}'", position);
      }
    }
  }
  if (c == 't' || c == 'f' || c == 'n') return parse_literal(input, position);
  return parse_number(input, position);
}

PowParse parse_json_document(std::string_view input) {
  std::size_t position = 0;
  skip_white(input, position);
  auto value = parse_json_value(input, position, 0);
  if (std::holds_alternative<PowJsonError>(value)) return value;
  skip_white(input, position);
  if (position < input.size()) return error_at("trailing data after JSON value", position);
  return value;
}

std::string write_json_compact(const PowValue& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

std::string canonical_results_text(const PowValue& run) {
  static const PowArray NO_RESULTS;
  const PowValue* results = run.member("results");
  const auto* list = results ? std::get_if<PowArray>(&results->inhalt) : nullptr;
  if (!list) list = &NO_RESULTS;
  auto member_or = [](const PowValue& entry, std::string_view key, std::string_view fallback) {
    const PowValue* found = entry.member(key);
    return found ? write_json_compact(*found) : std::string(fallback);
  };
  std::string out = "[";
  for (std::size_t i = 0; i < list->size(); ++i) {
    const PowValue& entry = (*list)[i];
    if (i > 0) out.push_back(',');
    out += "{\"core\":" + member_or(entry, "core", "null");
    out += ",\"unit\":" + member_or(entry, "unit", "null");
    out += ",\"raw\":" + member_or(entry, "raw", "[]") + "}";
  }
  out.push_back(']');
  return out;
}

}  // namespace quorvalen
