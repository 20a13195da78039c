// The compact text write_json gives for the tree of a JSON object, made while its text is read:
// a large document then costs about its text, not its tree. Members come out in the byte order
// of their keys with the last of equal keys, values in the writer's forms.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"

namespace quorvalen {

// Key → the value's compact text.
using CompactMembers = std::map<std::string, std::string, std::less<>>;

// The members of the top-level object; nothing when the document is valid JSON but no object.
// Errors as parse_json gives them.
JsonResult<std::optional<CompactMembers>> read_compact_members(std::string_view text);

// The compact text of an object with these members.
std::string compact_object_text(const CompactMembers& members);

}  // namespace quorvalen
