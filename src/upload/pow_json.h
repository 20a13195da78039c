// A small JSON reader that keeps every number as the text it was written with and object
// members in document order, and its compact writer: the canonical results text that binds
// a proof of work to the measured values must repeat the sent numbers byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvalen {

struct PowValue;
using PowArray = std::vector<PowValue>;
using PowObject = std::vector<std::pair<std::string, PowValue>>;

struct PowNumber {
  std::string text;  // validated source text, never converted
};

struct PowValue {
  std::variant<std::monostate, bool, PowNumber, std::string, PowArray, PowObject> inhalt;

  // The member of an object, or nullptr (also when this is no object).
  const PowValue* member(std::string_view key) const;
};

struct PowJsonError {
  std::string message;
  std::uint64_t position = 0;  // byte offset into the input

  std::string display() const;  // "{message} at {position}"
};

using PowParse = std::variant<PowValue, PowJsonError>;

// One value starting exactly at position (no white space skipped before it); position then
// stands just after it. depth is 0 for the top-level value.
PowParse parse_json_value(std::string_view input, std::size_t& position, unsigned depth);

// The whole document: one value with optional white space around it and nothing else.
PowParse parse_json_document(std::string_view input);

std::string write_json_compact(const PowValue& value);

// Gets the canonical results text in consecutive pieces.
using CanonicalSink = std::function<void(std::string_view piece)>;

// Checks the document as parse_json_document does and hands the canonical results text of it,
// "[" {"core":…,"unit":…,"raw":…} per entry of the run's "results" "]", to sink piece by piece.
// Only one entry is built at a time: a file at the store's cap may hold millions of entries,
// whose tree and text would take many times the file. The fault, if the document has one.
std::optional<PowJsonError> stream_canonical_results(std::string_view input, const CanonicalSink& sink);

}  // namespace quorvalen
