// Instruction-set features the CPU kernels choose their paths by (CPUID plus the operating
// system's saving of the wide registers). Tests can hide features to exercise every path.
#pragma once

#include <cstdint>

namespace quorvalen {

enum CpuFeature : uint32_t {
  CPU_FEATURE_AES = 1u << 0,
  CPU_FEATURE_AVX2 = 1u << 1,
  CPU_FEATURE_FMA = 1u << 2,
  CPU_FEATURE_AVX512F = 1u << 3,
};

bool has_aes();
// AVX2 with the 256-bit state saved, and FMA.
bool has_avx2_fma();
// AVX-512F with the 512-bit state saved, plus FMA and F16C.
bool has_avx512f();

// Test hook: features in `hidden` (CpuFeature bits) read as absent until reset with 0.
void hide_cpu_features_for_test(uint32_t hidden);

}  // namespace quorvalen
