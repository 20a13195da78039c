// The integer kernel's inner step: 4,096 dependent splitmix64 rounds on one value.
#pragma once

#include <cstdint>

namespace quorvalen {

inline constexpr uint64_t INT_SCALAR_STEPS = 4096;

uint64_t splitmix_chain(uint64_t x);

}  // namespace quorvalen
