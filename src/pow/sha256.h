// SHA-256 (FIPS 180-4), written so that a fixed prefix can be hashed once and its state
// copied for every try of the proof-of-work search.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvalen {

using Sha256Digest = std::array<std::uint8_t, 32>;

struct Sha256State {
  std::array<std::uint32_t, 8> chaining;
  std::array<std::uint8_t, 64> block{};
  std::uint32_t buffered = 0;  // bytes waiting in block, 0..63 between calls
  std::uint64_t total = 0;     // message bytes absorbed so far
};

// A fresh state with the standard initial chaining value.
Sha256State sha256_start();

// Absorbs bytes: whole blocks are compressed at once, the rest stays buffered.
void sha256_absorb(Sha256State& state, std::string_view bytes);

// The block function: adds the compression of one 64-byte block into the chaining value.
void sha256_compress(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* block);

// Pads, compresses the last block(s) and returns the digest; the state is consumed.
Sha256Digest sha256_finish(Sha256State state);

// 64 lower-case hex digits of a digest.
std::string digest_hex(const Sha256Digest& digest);

// 64 lower-case hex digits of the digest of bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace quorvalen
