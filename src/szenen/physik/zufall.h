// The xorshift32 generator (shifts 13, 17, 5) that lays out particle beds reproducibly.
#pragma once

#include <cstdint>

namespace quorvalen {

class XorShift32 {
 public:
  explicit XorShift32(uint32_t seed) : state_(seed) {}

  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

  // The top 24 bits of the next number as a float in [0, 1).
  float unit() { return static_cast<float>(next() >> 8) * 0x1p-24f; }

 private:
  uint32_t state_;
};

}  // namespace quorvalen
