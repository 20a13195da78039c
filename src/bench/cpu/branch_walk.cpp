/*
 * Fills the branch kernel's buffer from a seeded splitmix64 stream, so every run sees the same
 * bytes, and folds a window of it into a hash one byte at a time.
 */
#include "bench/cpu/branch_walk.h"

#include <bit>
#include <new>

#include "bench/cpu/splitmix.h"

namespace quorvalen {

std::unique_ptr<uint8_t[]> make_branch_data() {
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[BRANCH_DATA_BYTES]);
  if (!data) return nullptr;
  Splitmix64 generator(BRANCH_DATA_SEED);
  for (uint64_t offset = 0; offset < BRANCH_DATA_BYTES; offset += 8) {
    uint64_t word = generator.next();
    // Lowest byte first, so each word lands little-endian whatever the host's byte order.
    for (int byte = 0; byte < 8; ++byte) data[offset + byte] = static_cast<uint8_t>(word >> (8 * byte));
  }
  return data;
}

uint64_t branch_walk(uint64_t hash, std::span<const uint8_t> window) {
  for (uint8_t byte : window) {
    uint64_t b = byte;
    // A dense switch compiles to one indirect jump whose target follows the data.
    switch (b & 7) {
      case 0: hash = hash + b; break;
      case 1: hash = hash - 3 * b; break;
      case 2: hash = hash ^ (b << 13); break;
      case 3: hash = std::rotl(hash, 7) + b; break;
      case 4: hash = hash * (b | 1); break;
      case 5: hash = std::rotl(hash, 53) ^ b; break;
      case 6: hash = hash ^ (b * SPLITMIX_STEP); break;
      case 7: hash = hash + (hash >> 11) + b; break;
    }
  }
  return hash;
}

}  // namespace quorvalen
