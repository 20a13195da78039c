/*
 * Runs the reader threads of the storage kernels and spreads each finished I/O over the time
 * buckets of a measure window. run_reader is the loop shared by the block and random readers: it
 * picks an offset, reads, and credits the time since the previous completion to buckets counted
 * from job.base. Block readers take offsets from one counter shared by all threads, so together
 * they walk the file from the front and wrap. Random readers draw offsets from their own
 * xorshift64 state.
 */
#include "bench/storage/io_workers.h"

#include <algorithm>
#include <cmath>

#include "bench/storage/aligned_buffer.h"
#include "bench/storage/file_handle.h"

namespace quorvalen {
namespace {

double seconds_between(IoClock::time_point from, IoClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

enum class OffsetRule { SharedSequential, Random };

ReaderResult run_reader(const ReaderJob& job, OffsetRule rule) {
  ReaderResult result;
  result.buckets.assign(job.buckets, 0.0);
  // An allocation failure returns no buckets and one failure, so callers that sum only over the
  // buckets present add nothing for this worker.
  AlignedBuffer buffer = AlignedBuffer::allocate(job.block_length);
  if (buffer.empty()) {
    result.buckets.clear();
    result.failed = 1;
    return result;
  }
  const std::uint64_t blocks = std::max<std::uint64_t>(job.source.blocks, 1);
  std::uint64_t state = job.seed;
  auto last = IoClock::now();
  // Each I/O is credited from the end of the previous one, failed ones included, so the interval
  // is the time between completions.
  while (last < job.deadline) {
    std::uint64_t offset;
    if (rule == OffsetRule::SharedSequential) {
      // The counter modulo the block count wraps to block 0: with 3 blocks, counter values 0, 1,
      // 2, 3 give blocks 0, 1, 2, 0.
      offset = (job.source.shared_counter->fetch_add(1) % blocks) * job.block_length;
    } else {
      state = xorshift64(state);
      offset = (state % blocks) * job.block_length;
    }
    TransferResult read = read_at(job.fd, buffer.data(), job.block_length, offset);
    auto now = IoClock::now();
    if (read.ok()) {
      double weight = 1.0;
      if (rule == OffsetRule::SharedSequential) {
        weight = static_cast<double>(read.bytes) / static_cast<double>(job.block_length);
      }
      add_io_to_histogram(result.buckets, last, now, job.base, job.bucket_width_s, weight);
      result.completed += 1;
      result.bytes += static_cast<std::uint64_t>(read.bytes);
    } else {
      result.failed += 1;
      if (result.failed >= WORKER_FAILURE_LIMIT) break;
    }
    last = now;
  }
  return result;
}

}  // namespace

void add_io_to_histogram(std::vector<double>& buckets, IoClock::time_point start, IoClock::time_point end,
                         IoClock::time_point base, double width, double weight) {
  const std::size_t count = buckets.size();
  if (count == 0 || !(width > 0)) return;
  const double a = seconds_between(base, start);
  const double e = seconds_between(base, end);
  const double window = static_cast<double>(count) * width;
  if (window <= a || e <= 0) return;
  const double a0 = std::max(a, 0.0);
  std::size_t j = std::min(static_cast<std::size_t>(a0 / width), count - 1);
  if (e - a <= 0) {
    buckets[j] += weight;
    return;
  }
  // Worked example with width 1 s and 3 buckets: an I/O from 0.5 to 2.5 s after base puts 0.25,
  // 0.5 and 0.25 into buckets 0, 1 and 2. An I/O from -0.5 to 0.5 adds only 0.5 to bucket 0.
  const double stop = std::min(e, window);
  double t = a0;
  for (std::size_t i = j; i < count; ++i) {
    double v = std::min(static_cast<double>(i + 1) * width, stop);
    double share = (v - t) / (e - a);
    if (share > 0) buckets[i] += share * weight;
    t = v;
    if (!(v < stop)) break;
  }
}

ReaderResult run_block_reader(const ReaderJob& job) { return run_reader(job, OffsetRule::SharedSequential); }

ReaderResult run_random_reader(const ReaderJob& job) { return run_reader(job, OffsetRule::Random); }

void run_link_load_reader(const std::atomic<bool>& running, int fd, std::uint64_t file_size) {
  AlignedBuffer buffer = AlignedBuffer::allocate(MIB);
  if (buffer.empty()) return;
  std::uint64_t offset = 0;
  while (running.load()) {
    // Wraps to the front when less than 1 MiB is left. A failed or empty read also restarts at
    // offset 0, and the loop goes on until running is cleared.
    if (file_size < offset + MIB) offset = 0;
    TransferResult read = read_at(fd, buffer.data(), MIB, offset);
    if (!read.ok() || read.bytes == 0) {
      offset = 0;
    } else {
      offset += static_cast<std::uint64_t>(read.bytes);
    }
  }
}

}  // namespace quorvalen
