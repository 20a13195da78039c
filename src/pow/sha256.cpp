/*
 * Computes SHA-256 incrementally: a state buffers bytes until a 64-byte block is full, hands whole
 * blocks to the block function chosen once for this processor, and pads the tail on finish.
 * Because sha256_finish takes the state by value, a partly absorbed state can be copied and
 * finished many times.
 */
#include "pow/sha256.h"

#include <algorithm>
#include <cstring>

#include "pow/sha256_blocks.h"

namespace quorvalen {
namespace {

constexpr std::array<std::uint32_t, 8> INITIAL_CHAINING = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

using BlockFunction = void (*)(std::array<std::uint32_t, 8>&, const std::uint8_t*, std::size_t);

BlockFunction block_function() {
  // The processor check runs only on the first call; the function-local static keeps that choice
  // for the rest of the process.
  static const BlockFunction chosen = sha256_extensions_present() ? sha256_blocks_extensions : sha256_blocks_plain;
  return chosen;
}

}  // namespace

Sha256State sha256_start() { return Sha256State{INITIAL_CHAINING}; }

void sha256_compress(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* block) {
  block_function()(chaining, block, 1);
}

void sha256_absorb(Sha256State& state, std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t rest = bytes.size();
  state.total += rest;
  // Example: 60 bytes buffered and 10 new; 4 fill the block, which is compressed, and the other 6
  // are buffered below.
  if (state.buffered > 0) {
    const std::size_t take = std::min<std::size_t>(rest, 64 - state.buffered);
    std::memcpy(state.block.data() + state.buffered, p, take);
    state.buffered += static_cast<std::uint32_t>(take);
    p += take;
    rest -= take;
    if (state.buffered < 64) return;
    sha256_compress(state.chaining, state.block.data());
    state.buffered = 0;
  }
  const std::size_t whole = rest / 64;
  // With whole = 0 the block function compresses nothing.
  block_function()(state.chaining, p, whole);
  p += 64 * whole;
  rest -= 64 * whole;
  if (rest > 0) std::memcpy(state.block.data(), p, rest);
  state.buffered = static_cast<std::uint32_t>(rest);
}

Sha256Digest sha256_finish(Sha256State state) {
  const std::uint64_t bit_length = state.total * 8;
  std::uint32_t n = state.buffered;
  state.block[n++] = 0x80;
  // The 8-byte length must fit after the 0x80 marker: with 55 bytes buffered n becomes 56 and one
  // block suffices; with 56 to 63 buffered an extra block is needed.
  if (n > 56) {
    std::memset(state.block.data() + n, 0, 64 - n);
    sha256_compress(state.chaining, state.block.data());
    n = 0;
  }
  std::memset(state.block.data() + n, 0, 56 - n);
  // The message length in bits, most significant byte first.
  for (int i = 0; i < 8; ++i) state.block[56 + i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  sha256_compress(state.chaining, state.block.data());
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(state.chaining[i] >> (24 - 8 * k));
  }
  return digest;
}

std::string digest_hex(const Sha256Digest& digest) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t byte : digest) {
    text.push_back(HEX[byte >> 4]);
    text.push_back(HEX[byte & 0x0f]);
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256State state = sha256_start();
  sha256_absorb(state, bytes);
  return digest_hex(sha256_finish(state));
}

}  // namespace quorvalen
