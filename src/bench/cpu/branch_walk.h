// The branch kernel's data and inner step: every byte of pseudo-random data picks one of
// eight ways to update a running hash.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace quorvalen {

inline constexpr uint64_t BRANCH_DATA_BYTES = 8388608;
inline constexpr uint64_t BRANCH_WINDOW_BYTES = 16384;
inline constexpr uint64_t BRANCH_DATA_SEED = 0x51554F5256414C45ULL;  // "QUORVALE"

// The 8 MiB of splitmix64 outputs (little-endian); nothing when the memory cannot be had.
std::unique_ptr<uint8_t[]> make_branch_data();

uint64_t branch_walk(uint64_t hash, std::span<const uint8_t> window);

}  // namespace quorvalen
