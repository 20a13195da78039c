// The floating-point kernel's inner steps: eight independent accumulators of float lanes,
// 32,768 times x = x·0.5 + 0.25, as wide as the processor allows. Each returns the lane sum.
#pragma once

#include <cstdint>

namespace quorvalen {

inline constexpr uint64_t FMA_STEPS = 32768;
inline constexpr uint64_t FMA_ACCUMULATORS = 8;

// Call only when has_avx512f().
float fma_chains_avx512(float start);
// Call only when has_avx2_fma().
float fma_chains_avx2(float start);
// Multiply, then add; runs on every x86-64 processor.
float mul_add_chains_sse2(float start);

}  // namespace quorvalen
