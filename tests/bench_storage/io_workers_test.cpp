/*
 * Tests the storage I/O workers. One part spreads each I/O over time-histogram buckets by the
 * share of its span inside each bucket. Block readers share an atomic counter of block numbers
 * over a real file. The random reader gives up after repeated failures, and the io_uring
 * overlapped queue keeps track of its slots and depth. The fixture writes files of 'Z' bytes into
 * a temp folder unique to each process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/storage/io_workers.h"
#include "bench/storage/ueberlappend.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

// Start and end are in milliseconds after base, and the width is in seconds. expected is the share
// of the one I/O that each bucket should receive.
struct HistogramCase {
  const char* what;
  double start_ms, end_ms;
  std::size_t buckets;
  double width_s;
  std::vector<double> expected;
};

class Histogram : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(Histogram, SpreadsOneIoOverTheBucketsItTouched) {
  const HistogramCase& c = GetParam();
  // Placing base at 10 s keeps the negative start times of some cases after the clock's epoch.
  auto base = IoClock::time_point(10s);
  auto at = [&](double ms) {
    return base + std::chrono::duration_cast<IoClock::duration>(std::chrono::duration<double, std::milli>(ms));
  };
  std::vector<double> buckets(c.buckets, 0.0);
  add_io_to_histogram(buckets, at(c.start_ms), at(c.end_ms), base, c.width_s);
  ASSERT_EQ(buckets.size(), c.expected.size());
  for (std::size_t i = 0; i < buckets.size(); ++i)
    EXPECT_NEAR(buckets[i], c.expected[i], 1e-9) << c.what << " bucket " << i;
}

// For example, the I/O from -10 to 10 ms puts half its span after base, so the bucket gets 0.5.
// The I/O from 150 to 250 ms gets 0.5 in bucket 1 and loses the 50 ms past the 0.2 s window. A
// zero-length I/O puts its whole weight in the bucket containing it.
INSTANTIATE_TEST_SUITE_P(Cases, Histogram,
                         ::testing::Values(HistogramCase{"straddles base", -10, 10, 1, 0.1875, {0.5}},
                                           HistogramCase{"inside bucket 2", 210, 220, 3, 0.1, {0, 0, 1}},
                                           HistogramCase{"border of 0 and 1", 90, 110, 2, 0.1, {0.5, 0.5}},
                                           HistogramCase{"ends exactly at base", -20, 0, 2, 0.1, {0, 0}},
                                           HistogramCase{"zero length", 150, 150, 2, 0.1, {0, 1}},
                                           HistogramCase{"after the window", 250, 260, 2, 0.1, {0, 0}},
                                           HistogramCase{"runs past the window", 150, 250, 2, 0.1, {0, 0.5}}));

class TestFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at the same time apart.
    folder_ = std::filesystem::temp_directory_path() / ("qv_storage_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes in 1 MiB chunks; the last chunk covers whatever is left.
  std::string make_file(std::uint64_t bytes) {
    std::string path = (folder_ / "daten.bin").string();
    std::ofstream out(path, std::ios::binary);
    std::string chunk(MIB, 'Z');
    for (std::uint64_t left = bytes; left > 0;) {
      std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(TestFileFixture, BlockReadersShareTheCounterAndCountPartialBlocksByTheirShare) {
  // 3.5 MiB: the readers cycle over four block numbers; the last returns half a block.
  std::string path = make_file(3 * MIB + MIB / 2);
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::atomic<std::uint64_t> counter{0};
  ReaderJob job;
  job.block_length = MIB;
  job.buckets = 1;
  job.bucket_width_s = 60;
  // Every reader job sharing this counter draws block numbers from it, cycling over 4 blocks.
  job.source = BlockSource{&counter, 4};
  job.fd = fd;
  job.base = IoClock::now();
  job.deadline = job.base + 50ms;
  ReaderResult result = run_block_reader(job);
  close(fd);
  EXPECT_EQ(result.failed, 0u);
  ASSERT_GE(result.completed, 4u);
  // Each completed read took exactly one number from the counter.
  EXPECT_EQ(counter.load(), result.completed);
  std::uint64_t rounds = result.completed / 4, rest = result.completed % 4;
  // For example, 10 reads make 2 rounds of 3.5 MiB plus 2 full blocks, which is 9 MiB. A rest
  // below 4 never reaches the half block.
  std::uint64_t expected_bytes = rounds * (3 * MIB + MIB / 2) + std::min<std::uint64_t>(rest, 3) * MIB;
  EXPECT_EQ(result.bytes, expected_bytes);
  // One 60 s bucket holds every read, so the bucket total times MIB must equal the bytes read.
  EXPECT_NEAR(result.buckets[0] * MIB, static_cast<double>(expected_bytes), 1.0);
}

TEST_F(TestFileFixture, ReaderStopsAtItsSixtyFifthFailure) {
  ReaderJob job;
  job.block_length = RANDOM_BLOCK;
  job.buckets = 1;
  job.bucket_width_s = 1;
  job.source.blocks = 16;
  job.fd = -1;  // every read fails
  job.base = IoClock::now();
  job.deadline = job.base + 60s;
  ReaderResult result = run_random_reader(job);
  // The reader stops after 65 failures, long before the 60 s deadline.
  EXPECT_EQ(result.failed, 65u);
  EXPECT_EQ(result.completed, 0u);
}

TEST_F(TestFileFixture, OverlappedQueueKeepsItsDepthAndRefusesABusySlot) {
  std::string path = make_file(4 * MIB);
  auto queue = OverlappedQueue::build(path, 4);
  // build returns nothing when io_uring or unbuffered reads are unavailable.
  if (!queue) GTEST_SKIP() << "io_uring or unbuffered reads are not available here";
  for (std::size_t i = 0; i < 4; ++i) ASSERT_TRUE(queue->submit(i, i * RANDOM_BLOCK).ok());
  // Slot 0 already holds a request, so a second submit is refused.
  Status again = queue->submit(0, 0);
  EXPECT_EQ(again.fehler(), "Platz ist noch belegt");
  for (int n = 0; n < 4; ++n) {
    auto done = queue->wait_any();
    ASSERT_TRUE(done.ok()) << done.fehler();
    // Each completion reads a whole RANDOM_BLOCK.
    EXPECT_EQ(done->result, static_cast<std::int32_t>(RANDOM_BLOCK));
  }
  // With nothing outstanding, wait_any returns an error instead of blocking.
  EXPECT_EQ(queue->wait_any().fehler(), "kein Auftrag offen");
  QueueStats stats = queue->stats();
  EXPECT_EQ(stats.submitted, 4u);
  EXPECT_EQ(stats.depth, 4u);
  EXPECT_GT(stats.mean_outstanding + static_cast<double>(stats.completed_in_call), 0.0);
}

}  // namespace
}  // namespace quorvalen
