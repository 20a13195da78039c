// A kernel for the multi-thread tests: fixed segment values, optionally throwing, counting its
// own destruction.
#pragma once

#include <atomic>
#include <stdexcept>

#include "bench/kern.h"

namespace quorvalen {

class FakeKern : public Kern {
 public:
  explicit FakeKern(std::vector<double> values, std::atomic<int>* destroyed = nullptr)
      : values_(std::move(values)), destroyed_(destroyed) {}
  ~FakeKern() override {
    if (destroyed_) ++*destroyed_;
  }

  std::string_view name() const override { return "fake"; }
  std::string_view unit() const override { return "ops_s"; }
  std::vector<double> run(Dauer, uint64_t segments) override {
    if (throws) throw std::runtime_error("kaputt");
    // The warm-up of one segment gets one value.
    return segments <= 1 ? std::vector<double>{values_.front()} : values_;
  }
  CoreParams params() const override {
    CoreParams p;
    p.threads = 1;
    p.working_set_kb = 10;
    p.variant = "fake";
    p.simd_bits = 256;
    return p;
  }
  bool higher_is_better() const override { return false; }

  bool throws = false;

 private:
  std::vector<double> values_;
  std::atomic<int>* destroyed_;
};

}  // namespace quorvalen
