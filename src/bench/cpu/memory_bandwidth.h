// cpu_mem_bw: main-memory bandwidth with copy, scale, add and triad over three arrays of doubles
// several times larger than the L3 caches.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/cpu/memory_sizing.h"
#include "bench/cpu/thread_plan.h"
#include "bench/kern.h"
#include "sysinfo/cpu_topology.h"

namespace quorvalen {

struct StreamArrays {
  std::unique_ptr<double[]> a, b, c;  // 1.0, 2.0 and 0.0 when built
  uint64_t length = 0;
};

// Nothing when the memory cannot be had.
std::optional<StreamArrays> allocate_stream_arrays(uint64_t length);

class MemBwKern : public Kern {
 public:
  explicit MemBwKern(StreamArrays arrays) : arrays_(std::move(arrays)) {}

  std::string_view name() const override { return "cpu_mem_bw"; }
  std::string_view unit() const override { return "bytes_s"; }
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;
  std::optional<double> mad_max() const override { return MEMORY_MAD_MAX; }
  std::optional<double> range_max() const override { return MEMORY_RANGE_MAX; }

 private:
  StreamArrays arrays_;
};

// What one multi-thread run leaves for segment_s: the span of its time bins and its mean.
struct MemBwRunRecord {
  uint64_t segments = 0;
  double span_s = 0;
  double mean = 0;
  Dauer dauer{};
};

// span ÷ segments of the run with this duration and segment count whose mean lies nearest the
// median of such runs (the earliest on a tie); duration ÷ segments when no run matches.
std::optional<double> representative_segment_s(const std::vector<MemBwRunRecord>& run_log, Dauer dauer,
                                               uint64_t segments);

class MemBwMtKern : public Kern {
 public:
  MemBwMtKern(StreamArrays arrays, ThreadPlan plan) : arrays_(std::move(arrays)), plan_(std::move(plan)) {}

  std::string_view name() const override { return "cpu_mem_bw"; }
  std::string_view unit() const override { return "bytes_s"; }
  // One thread per chunk in lockstep passes; the passes' bytes are spread over equal time bins.
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;
  std::optional<double> mad_max() const override { return MEMORY_MAD_MAX; }
  std::optional<double> range_max() const override { return MEMORY_RANGE_MAX; }
  // The bin width of the repetition whose mean lies nearest the median of equal runs.
  std::optional<double> segment_s(Dauer dauer, uint64_t segments) const override;

 private:
  StreamArrays arrays_;
  ThreadPlan plan_;
  std::atomic<uint64_t> refusals_{0};
  std::vector<MemBwRunRecord> run_log_;
};

// Nothing when the arrays would pass 8 GiB together or cannot be had.
KernBox new_mem_bw_kernel(const CpuTopology& topology);
KernBox new_mem_bw_kernel_nt(const ThreadPlan& plan);

}  // namespace quorvalen
