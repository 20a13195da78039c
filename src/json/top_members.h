// Reading the members a caller needs from the top-level object of a JSON text without
// building a tree of the rest: a run file at the store's size cap may be one array of millions
// of values, whose tree takes many times the text. The whole text is still checked, with
// parse_json's errors.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/text_reader.h"

namespace quorvalen {

// Gets each member of the top-level object in document order (a repeated key again) and reads
// or skips exactly its value with the reader.
using JsonMemberVisitor = std::function<void(const std::string& key, JsonTextReader& reader)>;

// The kind of the document's value; the visitor is called only when it is an object.
JsonResult<JsonToken> visit_top_members(std::string_view text, const JsonMemberVisitor& visit);

// The string the reader stands on; any other value is skipped and gives nothing.
std::optional<std::string> read_string_or_skip(JsonTextReader& reader);

// What parse_json(text)->find(key) gives when it is a string (the last of equal keys), else
// nothing: also for a document that is no object.
JsonResult<std::optional<std::string>> top_string_member(std::string_view text, std::string_view key);

}  // namespace quorvalen
