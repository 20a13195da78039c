// Reading the text of an embedded table into a value tree. Unlike a plain parse, a key given
// twice in one object is refused: in a table built into the program it can only be a typo.
#pragma once

#include <string_view>

#include "json/error.h"
#include "json/value.h"

namespace quorvalen {

JsonResult<JsonValue> parse_table_text(std::string_view text);

}  // namespace quorvalen
