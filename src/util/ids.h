// Identifiers of runs, delete tokens and fault reports: 26 characters of the Crockford
// base32 alphabet, 130 random bits, no time part and no check character.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorvalen {

inline constexpr std::string_view ID_ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t ID_LENGTH = 26;

// A fresh identifier from the OS random source; the program stops (fatal error) when the
// system gives no random bytes at all.
std::string random_id();

// Character i is the alphabet character of the low five bits of byte i.
std::string id_from_bytes(const std::array<unsigned char, ID_LENGTH>& bytes);

// Exactly 26 bytes, each one of the alphabet (no trimming, no case folding).
bool is_valid_run_id(std::string_view text);

}  // namespace quorvalen
