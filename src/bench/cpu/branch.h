// cpu_branch: one core on data-dependent branching through 8 MiB of pseudo-random bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "bench/kern.h"

namespace quorvalen {

class BranchKern : public Kern {
 public:
  explicit BranchKern(std::unique_ptr<uint8_t[]> data) : data_(std::move(data)) {}

  std::string_view name() const override { return "cpu_branch"; }
  std::string_view unit() const override { return "ops_s"; }
  // Walks on through the data from where the previous call ended, wrapping to the start.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;

  uint64_t position() const { return position_; }
  void set_position(uint64_t position) { position_ = position; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint64_t position_ = 0;
  uint64_t hash_ = 1;
};

// Nothing when the 8 MiB cannot be had.
KernBox new_branch_kernel();

}  // namespace quorvalen
