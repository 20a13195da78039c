// cpu_fp_simd: single-precision multiply-add throughput of one core at the widest vector width
// the processor offers.
#pragma once

#include <cstdint>

#include "bench/kern.h"

namespace quorvalen {

enum class SimdWidth : uint8_t { Avx512 = 0, Avx2Fma = 1, Sse2 = 2 };

// AVX-512F, else AVX2 with FMA, else the 128-bit path every x86-64 processor has.
SimdWidth choose_simd_width();

class FpSimdKern : public Kern {
 public:
  explicit FpSimdKern(SimdWidth width) : width_(width) {}

  std::string_view name() const override { return "cpu_fp_simd"; }
  std::string_view unit() const override { return "flops_s"; }
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;

  float start() const { return start_; }

 private:
  SimdWidth width_;
  float start_ = 1.0f;
};

KernBox new_fp_simd_kernel();

}  // namespace quorvalen
