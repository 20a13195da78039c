// One single-thread kernel per planned thread, measured together as one kernel whose value is
// their combined throughput.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "bench/cpu/thread_plan.h"
#include "bench/kern.h"

namespace quorvalen {

class MultiThreadKern : public Kern {
 public:
  // `inner` is never empty: one kernel per thread, in plan order.
  MultiThreadKern(std::vector<KernBox> inner, ThreadPlan plan);

  std::string_view name() const override { return inner_.front()->name(); }
  std::string_view unit() const override { return inner_.front()->unit(); }
  // All threads start together; per segment the sum of the threads' values. A thread that ends
  // abnormally is left out of the sum.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;
  bool higher_is_better() const override { return inner_.front()->higher_is_better(); }
  std::optional<double> mad_max() const override { return inner_.front()->mad_max(); }
  std::optional<double> range_max() const override { return inner_.front()->range_max(); }

  uint64_t refusals() const { return refusals_.load(); }

 private:
  std::vector<KernBox> inner_;
  ThreadPlan plan_;
  std::atomic<uint64_t> refusals_{0};
};

// Builds what one thread measures; nothing when it cannot be built.
using ThreadKernelBuilder = std::function<KernBox(uint64_t thread_index)>;

// Builds one kernel per plan slot, each on its own thread placed by the plan (so its memory is
// first written there); nothing when any thread built nothing or ended abnormally.
KernBox new_multi_thread_kernel(const ThreadPlan& plan, const ThreadKernelBuilder& build);

}  // namespace quorvalen
