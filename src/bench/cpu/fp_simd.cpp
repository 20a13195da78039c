/*
 * Runs the single-precision kernel. The vector width is chosen once at construction, and each
 * batch calls the matching chain function with the previous batch's lane sum as its start. The
 * final sum, if sane, is kept in start_ and seeds the next run. The chain value is passed to
 * keep_observable.
 */
#include "bench/cpu/fp_simd.h"

#include <cmath>
#include <memory>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/cpu_features.h"
#include "bench/cpu/fma_chains.h"

namespace quorvalen {
namespace {

uint64_t lanes_of(SimdWidth width) {
  switch (width) {
    case SimdWidth::Avx512: return 16;
    case SimdWidth::Avx2Fma: return 8;
    case SimdWidth::Sse2: break;
  }
  return 4;
}

// The last sum carries over only while it stays a sane magnitude.
float next_start(float sum) {
  float magnitude = std::fabs(sum);
  // NaN, infinity, or a magnitude outside 0.001 to 1,000,000 restarts the next run from 1.0.
  return std::isfinite(sum) && magnitude > 0.001f && magnitude < 1000000.0f ? sum : 1.0f;
}

}  // namespace

SimdWidth choose_simd_width() {
  if (has_avx512f()) return SimdWidth::Avx512;
  if (has_avx2_fma()) return SimdWidth::Avx2Fma;
  return SimdWidth::Sse2;
}

std::vector<double> FpSimdKern::run(Dauer dauer, uint64_t segments) {
  // Each multiply-add counts as two flops; with AVX2 a batch is 2 × 8 × 32,768 × 8 = 4,194,304
  // flops.
  const double per_batch = static_cast<double>(2 * FMA_ACCUMULATORS * FMA_STEPS * lanes_of(width_));
  float value = start_;
  auto values = run_batch_segments(dauer, segments, [&] {
    switch (width_) {
      case SimdWidth::Avx512: value = fma_chains_avx512(value); break;
      case SimdWidth::Avx2Fma: value = fma_chains_avx2(value); break;
      case SimdWidth::Sse2: value = mul_add_chains_sse2(value); break;
    }
    return per_batch;
  });
  start_ = next_start(value);
  keep_observable(start_);
  return values;
}

CoreParams FpSimdKern::params() const {
  CoreParams p;
  p.threads = 1;
  switch (width_) {
    case SimdWidth::Avx512: p.variant = "avx512f"; break;
    case SimdWidth::Avx2Fma: p.variant = "avx2fma"; break;
    case SimdWidth::Sse2: p.variant = "sse2"; break;
  }
  // Lane count times 32-bit floats: 16 lanes give 512, 8 give 256, 4 give 128.
  p.simd_bits = static_cast<uint32_t>(lanes_of(width_) * 32);
  return p;
}

KernBox new_fp_simd_kernel() { return std::make_unique<FpSimdKern>(choose_simd_width()); }

}  // namespace quorvalen
