// Parsing JSON text into a value tree.
#pragma once

#include <string_view>

#include "json/error.h"
#include "json/value.h"

namespace quorvalen {

// The whole text as one value tree: numbers keep their kind (unsigned, signed, float), a
// repeated key keeps its last value, nesting deeper than JSON_NESTING_LIMIT is an error.
JsonResult<JsonValue> parse_json(std::string_view text);

}  // namespace quorvalen
