/*
 * Runs one inner kernel per planned thread at once and sums their segments into one value. The
 * factory builds each inner kernel on a thread pinned to its slot. Each run pins every measuring
 * thread to the same slot and counts refused pins in refusals_, which params reports in the
 * variant.
 */
#include "bench/cpu/multi_thread_kern.h"

#include <algorithm>
#include <latch>
#include <thread>

#include "plattform/thread.h"

namespace quorvalen {
namespace {

// Indexes past the plan's processors run unpinned.
std::optional<PlannedProcessor> slot_of(const ThreadPlan& plan, size_t index) {
  return index < plan.processors.size() ? plan.processors[index] : std::nullopt;
}

}  // namespace

MultiThreadKern::MultiThreadKern(std::vector<KernBox> inner, ThreadPlan plan)
    : inner_(std::move(inner)), plan_(std::move(plan)) {}

std::vector<double> MultiThreadKern::run(Dauer dauer, uint64_t segments) {
  const size_t n = inner_.size();
  // The latch counts every thread, so measuring starts only after all have pinned.
  std::latch start(static_cast<std::ptrdiff_t>(n));
  std::vector<std::optional<std::vector<double>>> returned(n);
  std::vector<std::thread> threads;
  threads.reserve(n);
  for (size_t b = 0; b < n; ++b) {
    threads.emplace_back([&, b] {
      run_thread_body([&] {
        auto pin = pin_to_slot(slot_of(plan_, b), &refusals_);
        // Pinning happens before the start line, so it never counts as measured time.
        start.arrive_and_wait();
        returned[b] = inner_[b]->run(dauer, segments);
      });
    });
  }
  for (std::thread& t : threads) t.join();
  // Sized max(segments, 1); values past that length are dropped and a thread without a result adds
  // nothing.
  std::vector<double> sum(std::max<uint64_t>(segments, 1), 0.0);
  for (const auto& values : returned) {
    if (!values) continue;
    for (size_t i = 0; i < std::min(values->size(), sum.size()); ++i) sum[i] += (*values)[i];
  }
  return sum;
}

CoreParams MultiThreadKern::params() const {
  CoreParams p = inner_.front()->params();
  // The inner working set is counted once per thread.
  if (p.working_set_kb) *p.working_set_kb *= inner_.size();
  p.threads = static_cast<uint32_t>(inner_.size());
  p.variant = placement_variant(plan_, p.variant, refusals_.load());
  return p;
}

KernBox new_multi_thread_kernel(const ThreadPlan& plan, const ThreadKernelBuilder& build) {
  const size_t n = std::max<size_t>(plan.processors.size(), 1);
  std::vector<KernBox> built(n);
  std::vector<std::thread> threads;
  threads.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      run_thread_body([&] {
        // Builder threads that cannot be pinned simply run unpinned.
        auto pin = pin_to_slot(slot_of(plan, i), nullptr);
        built[i] = build(i);
      });
    });
  }
  for (std::thread& t : threads) t.join();
  // A null entry for any slot discards the whole set.
  if (std::any_of(built.begin(), built.end(), [](const KernBox& k) { return !k; })) return nullptr;
  return std::make_unique<MultiThreadKern>(std::move(built), plan);
}

}  // namespace quorvalen
