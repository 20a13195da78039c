// Worker bodies of the storage kernels: shared sequential block readers, random 4 KiB readers,
// the load reader beside a link query, and the spreading of one I/O over time buckets.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace quorvalen {

using IoClock = std::chrono::steady_clock;

inline constexpr std::uint64_t MIB = 1048576;
inline constexpr std::uint64_t RANDOM_BLOCK = 4096;
// A worker gives up after this many failed requests (the 65th ends it).
inline constexpr std::uint64_t WORKER_FAILURE_LIMIT = 65;

inline std::uint64_t xorshift64(std::uint64_t x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// Adds `weight` to the buckets, in proportion to the time the I/O spent in each; parts of it
// before `base` or after the last bucket are lost. A zero-length I/O adds all to its bucket.
void add_io_to_histogram(std::vector<double>& buckets, IoClock::time_point start, IoClock::time_point end,
                         IoClock::time_point base, double bucket_width_s, double weight = 1.0);

struct BlockSource {
  std::atomic<std::uint64_t>* shared_counter = nullptr;  // block readers share it
  std::uint64_t blocks = 1;                              // 1 MiB blocks (block reader) or 4 KiB blocks (random reader)
};

struct ReaderJob {
  std::uint64_t block_length = MIB;
  std::uint64_t buckets = 0;
  std::uint64_t seed = 0;  // random reader only
  std::uint64_t index = 0;
  double bucket_width_s = 0;
  BlockSource source;
  int fd = -1;
  IoClock::time_point deadline;
  IoClock::time_point base;
};

struct ReaderResult {
  std::vector<double> buckets;
  std::uint64_t completed = 0;
  std::uint64_t failed = 0;
  std::uint64_t bytes = 0;
};

// Sequential reads of whole blocks, the block number taken from the shared counter. A short
// read counts with the share of the block it returned, so a partial block never inflates a rate.
ReaderResult run_block_reader(const ReaderJob& job);

// Reads of 4 KiB at offsets drawn by xorshift64 from the job's seed; every successful read counts.
ReaderResult run_random_reader(const ReaderJob& job);

// Reads the file in 1 MiB steps from the front until `running` is cleared.
void run_link_load_reader(const std::atomic<bool>& running, int fd, std::uint64_t file_size);

}  // namespace quorvalen
