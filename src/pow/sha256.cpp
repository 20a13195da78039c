#include "pow/sha256.h"

#include <algorithm>
#include <cstring>

namespace quorvalen {
namespace {

constexpr std::array<std::uint32_t, 64> ROUND_CONSTANTS = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> INITIAL_CHAINING = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

Sha256State sha256_start() { return Sha256State{INITIAL_CHAINING}; }

void sha256_compress(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = chaining[0], b = chaining[1], c = chaining[2], d = chaining[3];
  std::uint32_t e = chaining[4], f = chaining[5], g = chaining[6], h = chaining[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + ROUND_CONSTANTS[i] + w[i];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  chaining[0] += a;
  chaining[1] += b;
  chaining[2] += c;
  chaining[3] += d;
  chaining[4] += e;
  chaining[5] += f;
  chaining[6] += g;
  chaining[7] += h;
}

void sha256_absorb(Sha256State& state, std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t rest = bytes.size();
  state.total += rest;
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
  for (; rest >= 64; p += 64, rest -= 64) sha256_compress(state.chaining, p);
  if (rest > 0) std::memcpy(state.block.data(), p, rest);
  state.buffered = static_cast<std::uint32_t>(rest);
}

Sha256Digest sha256_finish(Sha256State state) {
  const std::uint64_t bit_length = state.total * 8;
  std::uint32_t n = state.buffered;
  state.block[n++] = 0x80;
  if (n > 56) {
    std::memset(state.block.data() + n, 0, 64 - n);
    sha256_compress(state.chaining, state.block.data());
    n = 0;
  }
  std::memset(state.block.data() + n, 0, 56 - n);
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
