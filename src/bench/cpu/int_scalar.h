// cpu_int_scalar: one core on a long chain of dependent 64-bit integer mixing steps.
#pragma once

#include <cstdint>

#include "bench/kern.h"

namespace quorvalen {

class IntScalarKern : public Kern {
 public:
  explicit IntScalarKern(uint64_t seed) : seed_(seed) {}

  std::string_view name() const override { return "cpu_int_scalar"; }
  std::string_view unit() const override { return "ops_s"; }
  // Every call repeats the same chain from the seed; the seed never changes.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;

 private:
  uint64_t seed_;
};

// Seeded with time_seed().
KernBox new_int_scalar_kernel();

}  // namespace quorvalen
