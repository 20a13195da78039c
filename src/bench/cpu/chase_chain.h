// The latency kernel's chain: 64-byte lines whose first 32-bit word names the next line of one
// pseudo-random cycle through all lines, so no prefetcher can guess the next read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvalen {

inline constexpr uint64_t CHAIN_WORDS_PER_LINE = 16;
inline constexpr uint64_t CHAIN_READS_PER_STEP = 1024;
inline constexpr uint64_t CHAIN_MAX_BYTES = 8589934592ULL;
inline constexpr uint64_t CHAIN_SEED = 0x5A45494745525245ULL;  // "ZEIGERRE"

struct ChaseChain {
  std::unique_ptr<uint32_t[]> words;
  uint64_t lines = 0;
};

// Nothing when the size is above 8 GiB, gives no line, or the memory cannot be had.
std::optional<ChaseChain> build_chase_chain(uint64_t bytes);

// The line reached after 1,024 dependent reads from `line`.
uint64_t chase_pointers(const ChaseChain& chain, uint64_t line);

}  // namespace quorvalen
