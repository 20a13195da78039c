// The splitmix64 generator: the source of all fixed data of the CPU kernels.
#pragma once

#include <cstdint>

namespace quorvalen {

inline constexpr uint64_t SPLITMIX_STEP = 0x9E3779B97F4A7C15ULL;

inline uint64_t splitmix_finalise(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Splitmix64 {
 public:
  explicit Splitmix64(uint64_t state) : state_(state) {}

  uint64_t next() {
    state_ += SPLITMIX_STEP;
    return splitmix_finalise(state_);
  }

  // A number below n: the high 64 bits of the 128-bit product of an output and n.
  uint64_t below(uint64_t n) { return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64); }

 private:
  uint64_t state_;
};

}  // namespace quorvalen
