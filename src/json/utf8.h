// UTF-8 checks: outside strings (sysfs, DMI, device names, OS error texts) are made valid
// before they enter a record, so every record text is valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvalen {

// Length (1 to 4) of the well-formed UTF-8 sequence at the start of text; 0 when the text
// is empty or does not start with one.
std::size_t valid_utf8_sequence_length(std::string_view text);

// The text with every ill-formed part replaced by U+FFFD (one per maximal ill-formed prefix).
std::string to_valid_utf8(std::string_view text);

}  // namespace quorvalen
