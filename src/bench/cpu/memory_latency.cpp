/*
 * Measures memory latency by timing dependent reads through a chain much larger than the caches.
 * The single-thread kernel keeps its place in the chain from one call to the next. The
 * multi-thread kernel starts one pinned thread per planned processor, each at its own evenly
 * spaced line of the one shared chain, releases them together through a latch and averages their
 * segments. Both factories size the chain from the L3 caches, never below LATENCY_CHAIN_MIN_BYTES,
 * and give nullptr when the chain cannot be built.
 */
#include "bench/cpu/memory_latency.h"

#include <algorithm>
#include <latch>
#include <thread>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/memory_sizing.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

// Walks the chain from `line` (updated) and gives nanoseconds per read for each segment.
std::vector<double> chase_segments(const ChaseChain& chain, uint64_t& line, Dauer dauer, uint64_t segments) {
  // Each batch counts CHAIN_READS_PER_STEP reads, so the segments come back as reads per second;
  // `line` carries the position into the next batch.
  std::vector<double> values = run_batch_segments(dauer, segments, [&] {
    line = chase_pointers(chain, line);
    return static_cast<double>(CHAIN_READS_PER_STEP);
  });
  // Turns reads per second into nanoseconds per read, e.g. 1e7 reads/s gives 100 ns; a segment
  // with no reads stays 0 instead of dividing by zero.
  for (double& v : values) v = v > 0 ? 1e9 / v : 0.0;
  return values;
}

}  // namespace

std::vector<double> MemLatKern::run(Dauer dauer, uint64_t segments) {
  return chase_segments(chain_, position_, dauer, segments);
}

CoreParams MemLatKern::params() const {
  CoreParams p;
  p.threads = 1;
  p.working_set_kb = chain_.lines * CHAIN_WORDS_PER_LINE / 256;
  p.variant = "pointer-chase";
  return p;
}

std::optional<double> MemLatKern::mad_max() const { return MEMORY_MAD_MAX; }
std::optional<double> MemLatKern::range_max() const { return MEMORY_RANGE_MAX; }

std::vector<double> MemLatMtKern::run(Dauer dauer, uint64_t segments) {
  const uint64_t n = std::max<uint64_t>(plan_.processors.size(), 1);
  const uint64_t step = chain_.lines / n;
  std::latch start(static_cast<std::ptrdiff_t>(n));
  std::vector<std::optional<std::vector<double>>> returned(n);
  std::vector<std::thread> threads;
  threads.reserve(n);
  for (uint64_t d = 0; d < n; ++d) {
    threads.emplace_back([&, d] {
      run_thread_body([&] {
        auto pin = pin_to_slot(d < plan_.processors.size() ? plan_.processors[d] : std::nullopt, &refusals_);
        uint64_t line = d * step;
        // Pinning and the start line are set before the latch, so no thread measures until all are
        // ready.
        start.arrive_and_wait();
        returned[d] = chase_segments(chain_, line, dauer, segments);
      });
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<double> mean(std::max<uint64_t>(segments, 1), 0.0);
  uint64_t lists = 0;
  for (const auto& values : returned) {
    // A thread that left no result is left out of both the sums and the divisor.
    if (!values) continue;
    ++lists;
    for (size_t i = 0; i < std::min(values->size(), mean.size()); ++i) mean[i] += (*values)[i];
  }
  if (lists > 0) {
    for (double& v : mean) v /= static_cast<double>(lists);
  }
  return mean;
}

CoreParams MemLatMtKern::params() const {
  CoreParams p;
  p.threads = static_cast<uint32_t>(std::max<size_t>(plan_.processors.size(), 1));
  p.working_set_kb = chain_.lines * CHAIN_WORDS_PER_LINE / 256;
  p.variant = placement_variant(plan_, std::string("pointer-chase"), refusals_.load());
  return p;
}

std::optional<double> MemLatMtKern::mad_max() const { return MEMORY_MAD_MAX; }
std::optional<double> MemLatMtKern::range_max() const { return MEMORY_RANGE_MAX; }

KernBox new_mem_lat_kernel(const CpuTopology& topology) {
  uint64_t bytes = std::max(latency_bytes(memory_buffer_plan(1, topology)), LATENCY_CHAIN_MIN_BYTES);
  auto chain = build_chase_chain(bytes);
  if (!chain) return nullptr;
  return std::make_unique<MemLatKern>(std::move(*chain));
}

KernBox new_mem_lat_kernel_nt(const ThreadPlan& plan) {
  uint64_t bytes = std::max(latency_bytes(group_shares(plan.groups)), LATENCY_CHAIN_MIN_BYTES);
  auto chain = build_chase_chain(bytes);
  if (!chain) return nullptr;
  return std::make_unique<MemLatMtKern>(std::move(*chain), plan);
}

}  // namespace quorvalen
