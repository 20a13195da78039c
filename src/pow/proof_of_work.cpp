/*
 * Searches for the first counter whose hash over nonce, payload text and decimal counter has
 * enough leading zero bits, hashing the shared prefix once and copying its state for every try.
 */
#include "pow/proof_of_work.h"

#include <bit>
#include <charconv>

namespace quorvalen {

unsigned leading_zero_bits(const Sha256Digest& digest) {
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Example: bytes 00 00 1f give 16 + 3 = 19; an all-zero digest gives 256.
    if (digest[i] != 0) return static_cast<unsigned>(8 * i) + static_cast<unsigned>(std::countl_zero(digest[i]));
  }
  return 256;
}

std::optional<std::uint64_t> solve_pow(std::string_view nonce, std::string_view payload_hex, std::uint32_t bits) {
  // The fixed prefix is hashed once; each try only adds the counter's digits.
  Sha256State prefix = sha256_start();
  sha256_absorb(prefix, nonce);
  sha256_absorb(prefix, payload_hex);
  // Twenty characters hold the longest decimal uint64, so to_chars cannot run out of room.
  char digits[20];
  for (std::uint64_t counter = 0; counter < POW_COUNTER_LIMIT; ++counter) {
    const auto written = std::to_chars(digits, digits + sizeof digits, counter);
    Sha256State state = prefix;
    sha256_absorb(state, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    if (leading_zero_bits(sha256_finish(state)) >= bits) return counter;
  }
  return std::nullopt;
}

}  // namespace quorvalen
