/*
 * Reads JSON text into a JsonValue tree via read_json_as.
 */
#include "json/parse.h"

#include "json/record.h"

namespace quorvalen {

JsonResult<JsonValue> parse_json(std::string_view text) { return read_json_as<JsonValue>(text); }

}  // namespace quorvalen
