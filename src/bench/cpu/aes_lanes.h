// The crypto kernel's inner step: eight independent lanes of 4,096 chained AES-128 block
// encryptions with the processor's AES instructions. Call only when has_aes().
#pragma once

#include <array>
#include <cstdint>

namespace quorvalen {

using AesBlock = std::array<uint8_t, 16>;

inline constexpr uint64_t AES_LANES = 8;
inline constexpr uint64_t AES_ROUNDS_PER_LANE = 4096;

// XOR of the eight lanes after 4,096 encryptions each; lane i starts as block XOR (i repeated).
AesBlock aes_lanes(const AesBlock& key, const AesBlock& block);

// One AES-128 encryption of one block, with the same key schedule as aes_lanes.
AesBlock aes128_encrypt(const AesBlock& key, const AesBlock& block);

}  // namespace quorvalen
