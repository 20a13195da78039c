// cpu_mem_lat: main-memory latency as the mean time of one dependent read through a chain much
// larger than the caches. Lower is better.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "bench/cpu/chase_chain.h"
#include "bench/cpu/thread_plan.h"
#include "bench/kern.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

class MemLatKern : public Kern {
 public:
  explicit MemLatKern(ChaseChain chain) : chain_(std::move(chain)) {}

  std::string_view name() const override { return "cpu_mem_lat"; }
  std::string_view unit() const override { return "ns"; }
  // Nanoseconds per read for each segment; the walk goes on where the previous call ended.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;
  bool higher_is_better() const override { return false; }
  std::optional<double> mad_max() const override;
  std::optional<double> range_max() const override;

  uint64_t position() const { return position_; }

 private:
  ChaseChain chain_;
  uint64_t position_ = 0;
};

class MemLatMtKern : public Kern {
 public:
  MemLatMtKern(ChaseChain chain, ThreadPlan plan) : chain_(std::move(chain)), plan_(std::move(plan)) {}

  std::string_view name() const override { return "cpu_mem_lat"; }
  std::string_view unit() const override { return "ns"; }
  // Every thread walks the shared chain from its own evenly spaced line; per segment the mean
  // of the threads' nanoseconds per read.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;
  bool higher_is_better() const override { return false; }
  std::optional<double> mad_max() const override;
  std::optional<double> range_max() const override;

 private:
  ChaseChain chain_;
  ThreadPlan plan_;
  std::atomic<uint64_t> refusals_{0};
};

// Nothing when the chain would pass 8 GiB or cannot be had.
KernBox new_mem_lat_kernel(const CpuTopology& topology);
KernBox new_mem_lat_kernel_nt(const ThreadPlan& plan);

}  // namespace quorvalen
