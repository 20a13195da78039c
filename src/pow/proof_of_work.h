// The proof-of-work search: the smallest counter whose SHA-256 over nonce, payload digest
// and the counter in decimal starts with at least the asked number of zero bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pow/sha256.h"

namespace quorvalen {

// Counters 0 .. POW_COUNTER_LIMIT - 1 are tried; a task beyond that is given up.
inline constexpr std::uint64_t POW_COUNTER_LIMIT = std::uint64_t{1} << 26;

// Zero bits before the first one bit, counted from the most significant bit of byte 0.
unsigned leading_zero_bits(const Sha256Digest& digest);

// The first counter that satisfies the task, or nothing when none below the limit does.
std::optional<std::uint64_t> solve_pow(std::string_view nonce, std::string_view payload_hex, std::uint32_t bits);

}  // namespace quorvalen
