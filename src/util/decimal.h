// Whole numbers typed by a user or a parent process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvalen {

// An unsigned 32-bit decimal number, optionally led by one "+"; no other sign, no blanks,
// no overflow.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace quorvalen
