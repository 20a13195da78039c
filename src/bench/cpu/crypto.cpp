/*
 * Builds and runs the AES kernel. Each batch passes the current block and the fixed key to
 * aes_lanes and keeps the result as the next input, chaining the batches, while run_batch_segments
 * receives a constant byte count per batch. The factory returns nothing without AES instructions.
 */
#include "bench/cpu/crypto.h"

#include <bit>
#include <memory>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/cpu_features.h"
#include "bench/cpu/time_seed.h"

namespace quorvalen {
namespace {

constexpr double BYTES_PER_BATCH = AES_LANES * AES_ROUNDS_PER_LANE * 16;

void store_little_endian(uint64_t value, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<double> CryptoKern::run(Dauer dauer, uint64_t segments) {
  return run_batch_segments(dauer, segments, [this] {
    block_ = aes_lanes(key_, block_);
    return BYTES_PER_BATCH;
  });
}

CoreParams CryptoKern::params() const {
  CoreParams p;
  p.threads = 1;
  p.variant = "aes128-ni";
  return p;
}

KernBox new_crypto_kernel() {
  if (!has_aes()) return nullptr;
  uint64_t first = time_seed();
  uint64_t second = time_seed();
  AesBlock key;
  store_little_endian(first, key.data());
  // Rotating the second reading keeps the key's upper half from copying the lower half for most
  // readings equal to the first.
  store_little_endian(std::rotl(second, 17), key.data() + 8);
  AesBlock block;
  block.fill(0x5A);
  return std::make_unique<CryptoKern>(key, block);
}

}  // namespace quorvalen
