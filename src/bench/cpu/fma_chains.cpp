#include "bench/cpu/fma_chains.h"

#include <immintrin.h>

namespace quorvalen {
namespace {

template <int N>
float sum_lanes(const float (&lanes)[N]) {
  float sum = 0.0f;
  for (int i = 0; i < N; ++i) sum += lanes[i];
  return sum;
}

}  // namespace

__attribute__((target("avx512f,fma"))) float fma_chains_avx512(float start) {
  __m512 a[FMA_ACCUMULATORS];
  // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
  for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm512_set1_ps(start + static_cast<float>(k));
  const __m512 half = _mm512_set1_ps(0.5f);
  const __m512 quarter = _mm512_set1_ps(0.25f);
  for (uint64_t step = 0; step < FMA_STEPS; ++step) {
    // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
    for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm512_fmadd_ps(a[k], half, quarter);
  }
  // Fixed order: (a0+a1)+(a2+a3) and (a6+a7)+(a4+a5), then the halves, then the lanes upward.
  __m512 total = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(a[0], a[1]), _mm512_add_ps(a[2], a[3])),
                               _mm512_add_ps(_mm512_add_ps(a[6], a[7]), _mm512_add_ps(a[4], a[5])));
  float lanes[16];
  _mm512_storeu_ps(lanes, total);
  return sum_lanes(lanes);
}

__attribute__((target("avx2,fma"))) float fma_chains_avx2(float start) {
  __m256 a[FMA_ACCUMULATORS];
  // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
  for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm256_set1_ps(start + static_cast<float>(k));
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 quarter = _mm256_set1_ps(0.25f);
  for (uint64_t step = 0; step < FMA_STEPS; ++step) {
    // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
    for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm256_fmadd_ps(a[k], half, quarter);
  }
  // Fixed order: (a0+a1)+(a2+a3) and (a6+a7)+(a4+a5), then the halves, then the lanes upward.
  __m256 total = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a[0], a[1]), _mm256_add_ps(a[2], a[3])),
                               _mm256_add_ps(_mm256_add_ps(a[6], a[7]), _mm256_add_ps(a[4], a[5])));
  float lanes[8];
  _mm256_storeu_ps(lanes, total);
  return sum_lanes(lanes);
}

float mul_add_chains_sse2(float start) {
  __m128 a[FMA_ACCUMULATORS];
  // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
  for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm_set1_ps(start + static_cast<float>(k));
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 quarter = _mm_set1_ps(0.25f);
  for (uint64_t step = 0; step < FMA_STEPS; ++step) {
    // Fully unrolled, so the accumulators live in registers, not on the stack.
#pragma GCC unroll 8
    for (uint64_t k = 0; k < FMA_ACCUMULATORS; ++k) a[k] = _mm_add_ps(_mm_mul_ps(a[k], half), quarter);
  }
  // Fixed order: (a0+a1)+(a2+a3) and (a6+a7)+(a4+a5), then the halves, then the lanes upward.
  __m128 total = _mm_add_ps(_mm_add_ps(_mm_add_ps(a[0], a[1]), _mm_add_ps(a[2], a[3])),
                            _mm_add_ps(_mm_add_ps(a[6], a[7]), _mm_add_ps(a[4], a[5])));
  float lanes[4];
  _mm_storeu_ps(lanes, total);
  return sum_lanes(lanes);
}

}  // namespace quorvalen
