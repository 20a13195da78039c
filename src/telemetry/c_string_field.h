// Text from a fixed-size character field of a vendor library's record.
#pragma once

#include <cstddef>
#include <string>

namespace quorvalen {

// The bytes up to the first NUL (or the whole field), invalid UTF-8 replaced by U+FFFD,
// white space trimmed at both ends.
std::string c_string_field(const char* field, size_t size);

}  // namespace quorvalen
