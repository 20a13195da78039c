// cpu_crypto: AES-128 encryption of one core with the processor's AES instructions.
#pragma once

#include "bench/cpu/aes_lanes.h"
#include "bench/kern.h"

namespace quorvalen {

class CryptoKern : public Kern {
 public:
  CryptoKern(const AesBlock& key, const AesBlock& block) : key_(key), block_(block) {}

  std::string_view name() const override { return "cpu_crypto"; }
  std::string_view unit() const override { return "bytes_s"; }
  // Each batch's result block starts the next; the last one stays for the next call.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;

  const AesBlock& block() const { return block_; }

 private:
  AesBlock key_;
  AesBlock block_;
};

// A kernel with a key from two clock readings and a block of sixteen 0x5A bytes; nothing when
// the processor lacks the AES instructions.
KernBox new_crypto_kernel();

}  // namespace quorvalen
