/*
 * Sets up and runs the stream memory kernels over three double arrays filled with 1, 2 and 0.
 * MemBwKern sweeps all three on one thread per batch. MemBwMtKern splits them into one chunk per
 * planned processor, runs the chunks in lockstep, and turns the combined pass intervals into
 * per-segment rates with bucket_density. Each multi-thread run's span and mean are logged, so
 * segment_s can report the segment length of a typical run. The factories return nothing when the
 * arrays exceed the memory limit or cannot be allocated.
 */
#include "bench/cpu/memory_bandwidth.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/bucket_density.h"
#include "bench/cpu/lockstep.h"
#include "bench/cpu/memory_sizing.h"
#include "bench/cpu/stream_pass.h"
#include "bench/statistics.h"

namespace quorvalen {
namespace {

std::unique_ptr<double[]> filled(uint64_t length, double value) {
  // nothrow new yields null instead of throwing, so a failed allocation becomes an empty optional
  // and no kernel.
  std::unique_ptr<double[]> array(new (std::nothrow) double[length]);
  if (array) std::fill(array.get(), array.get() + length, value);
  return array;
}

}  // namespace

std::optional<StreamArrays> allocate_stream_arrays(uint64_t length) {
  StreamArrays arrays;
  arrays.length = length;
  arrays.a = filled(length, 1.0);
  if (!arrays.a) return std::nullopt;
  arrays.b = filled(length, 2.0);
  if (!arrays.b) return std::nullopt;
  arrays.c = filled(length, 0.0);
  if (!arrays.c) return std::nullopt;
  return arrays;
}

std::vector<double> MemBwKern::run(Dauer dauer, uint64_t segments) {
  const double bytes = static_cast<double>(STREAM_BYTES_PER_ELEMENT * arrays_.length);
  auto values = run_batch_segments(dauer, segments, [&] {
    stream_pass(arrays_.a.get(), arrays_.b.get(), arrays_.c.get(), arrays_.length);
    return bytes;
  });
  keep_observable(arrays_.a[0] + arrays_.b[0] + arrays_.c[0]);
  return values;
}

CoreParams MemBwKern::params() const {
  CoreParams p;
  p.threads = 1;
  // Three 8-byte arrays make 24 bytes per element; length 1,048,576 gives 24,576 KB.
  p.working_set_kb = arrays_.length * 24 / 1024;
  p.variant = "stream4";
  return p;
}

std::vector<double> MemBwMtKern::run(Dauer dauer, uint64_t segments) {
  const uint64_t planned = std::max<uint64_t>(plan_.processors.size(), 1);
  // Ceiling divisions: 10 elements on 4 processors give chunk 3 and chunks 4, sized 3, 3, 3 and 1.
  const uint64_t chunk = std::max<uint64_t>((arrays_.length + planned - 1) / planned, 1);
  const uint64_t chunks = std::max<uint64_t>((arrays_.length + chunk - 1) / chunk, 1);
  auto returned = run_lockstep_passes(chunks, plan_.processors, refusals_, dauer, [&](uint64_t j) {
    const uint64_t first = std::min(j * chunk, arrays_.length);
    const uint64_t count = std::min(chunk, arrays_.length - first);
    stream_pass(arrays_.a.get() + first, arrays_.b.get() + first, arrays_.c.get() + first, count);
    return static_cast<double>(STREAM_BYTES_PER_ELEMENT * count);
  });
  keep_observable(arrays_.a[0] + arrays_.b[0] + arrays_.c[0]);

  std::vector<std::vector<StreamEvent>> per_thread;
  for (auto& events : returned) {
    if (events) per_thread.push_back(std::move(*events));
  }
  // span is the latest pass end among threads that finished, the measured length over which the
  // bytes are bucketed.
  double span = 0;
  for (const auto& events : per_thread) {
    for (const StreamEvent& e : events) span = std::max(span, e.end_s);
  }
  std::vector<WeightedInterval> intervals;
  for (const StreamEvent& e : combine_lockstep_events(per_thread)) intervals.push_back({e.start_s, e.end_s, e.bytes});
  std::vector<double> values = bucket_density(intervals, span, segments);
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  run_log_.push_back({segments, span, mean, dauer});
  return values;
}

std::optional<double> representative_segment_s(const std::vector<MemBwRunRecord>& run_log, Dauer dauer,
                                               uint64_t segments) {
  // Among logged runs with equal duration and segment count, this picks the one whose mean is
  // nearest their median, the first on ties, and returns its span divided by segments. Means 5, 7
  // and 9 pick the run with 7. With no such run, the planned duration divided by segments is
  // returned.
  if (segments == 0) return std::nullopt;
  std::vector<const MemBwRunRecord*> equal_runs;
  for (const MemBwRunRecord& record : run_log) {
    if (record.dauer == dauer && record.segments == segments) equal_runs.push_back(&record);
  }
  if (equal_runs.empty()) return dauer_in_sekunden(dauer) / static_cast<double>(segments);
  std::vector<double> means;
  for (const MemBwRunRecord* record : equal_runs) means.push_back(record->mean);
  double m = median(means);
  const MemBwRunRecord* chosen = equal_runs.front();
  for (const MemBwRunRecord* record : equal_runs) {
    if (std::fabs(record->mean - m) < std::fabs(chosen->mean - m)) chosen = record;
  }
  return chosen->span_s / static_cast<double>(segments);
}

std::optional<double> MemBwMtKern::segment_s(Dauer dauer, uint64_t segments) const {
  return representative_segment_s(run_log_, dauer, segments);
}

CoreParams MemBwMtKern::params() const {
  CoreParams p;
  p.threads = static_cast<uint32_t>(std::max<size_t>(plan_.processors.size(), 1));
  p.working_set_kb = arrays_.length * 24 / 1024;
  p.variant = placement_variant(plan_, std::string("stream4"), refusals_.load());
  return p;
}

KernBox new_mem_bw_kernel(const CpuTopology& topology) {
  // Each array is at least the minimum size. An array above a third of MEMORY_MAX_BYTES is
  // refused, since three arrays are needed.
  uint64_t bytes = std::max(bandwidth_bytes(memory_buffer_plan(1, topology)), BANDWIDTH_ARRAY_MIN_BYTES);
  if (bytes > MEMORY_MAX_BYTES / 3) return nullptr;
  auto arrays = allocate_stream_arrays(bytes / 8);
  if (!arrays) return nullptr;
  return std::make_unique<MemBwKern>(std::move(*arrays));
}

KernBox new_mem_bw_kernel_nt(const ThreadPlan& plan) {
  uint64_t bytes = bandwidth_bytes(group_shares(plan.groups));
  uint64_t elements = bytes <= BANDWIDTH_ARRAY_MIN_BYTES ? BANDWIDTH_ARRAY_MIN_BYTES / 8 : bytes / 8;
  uint64_t threads = std::max<uint64_t>(plan.processors.size(), 1);
  // Rounding the length up to threads × chunk gives run() exactly one equal chunk per planned
  // processor.
  uint64_t chunk = std::max<uint64_t>((elements + threads - 1) / threads, 1);
  uint64_t length = 0;
  // Multiplication overflow, or a total for the three 8-byte arrays above MEMORY_MAX_BYTES,
  // refuses the kernel.
  if (__builtin_mul_overflow(threads, chunk, &length) || length > MEMORY_MAX_BYTES / 24) return nullptr;
  // Every plan leaves its threads unplaced, so the calling thread fills the arrays.
  auto arrays = allocate_stream_arrays(length);
  if (!arrays) return nullptr;
  return std::make_unique<MemBwMtKern>(std::move(*arrays), plan);
}

}  // namespace quorvalen
