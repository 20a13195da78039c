/*
 * Tests the worker pool behind parallel_for: that every index is handed out exactly once in
 * non-empty chunks, that idle workers and a waiting caller sleep and are counted, that pinning
 * narrows thread affinities and puts the caller's back when the pool is destroyed, and that
 * pool_balance relates per-worker item counts to their mean. Pinning tests read affinities from
 * the kernel and skip on machines with too few processors.
 */
#include "szenen/physik/pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "plattform/affinity.h"

namespace quorvalen {
namespace {

// Lists the processors the calling thread may run on, ascending; pid 0 asks about the calling
// thread, so inside a chunk it reports that worker's own affinity.
std::vector<uint32_t> current_affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<uint32_t> cpus;
  for (uint32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// Inverse of a global processor number: 65 becomes group 1, number 1.
WorkerSlot slot_of(uint32_t cpu) { return {static_cast<uint16_t>(cpu / 64), cpu % 64}; }

TEST(Arbeiter, EveryIndexOnceWhateverTheThreadCount) {
  for (uint64_t threads : {1, 2, 3, 8}) {
    auto pool = start_pool(threads, {});
    // 0 checks that an empty range calls nothing; 100003 is prime, so no chunk count above 1
    // splits it into equal parts.
    for (uint64_t n : {0, 1, 2, 7, 1000, 100003}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + " n " + std::to_string(n));
      std::vector<std::atomic<int>> seen(n);
      std::atomic<uint64_t> ranges{0};
      std::atomic<bool> empty_range{false};
      std::vector<uint64_t> before = pool->item_counts();
      parallel_for(*pool, n, [&](uint64_t s, uint64_t e) {
        if (s >= e) empty_range = true;
        ranges.fetch_add(1);
        for (uint64_t i = s; i < e; ++i) seen[i].fetch_add(1);
      });
      for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i;
      EXPECT_FALSE(empty_range.load());
      if (n == 0) {
        EXPECT_EQ(ranges.load(), 0u);
      }
      if (threads == 1 && n > 0) {
        EXPECT_EQ(ranges.load(), 1u);
      }
      uint64_t grown = 0;
      std::vector<uint64_t> after = pool->item_counts();
      // item_counts has one entry per thread given to start_pool, and their growth must add up to
      // n, each index counted once by whichever thread ran it.
      ASSERT_EQ(after.size(), threads);
      for (size_t w = 0; w < after.size(); ++w) grown += after[w] - before[w];
      EXPECT_EQ(grown, n);
    }
  }
}

TEST(Arbeiter, ManyShortJobsAndSleepingWorkers) {
  auto pool = start_pool(4, {});
  std::atomic<uint64_t> total{0};
  for (int job = 0; job < 3000; ++job) {
    parallel_for(*pool, 64, [&](uint64_t s, uint64_t e) { total.fetch_add(e - s); });
  }
  EXPECT_EQ(total.load(), 3000u * 64);
  // clear_statistics zeroes the sleep counters and item counts, so the sleeps counted next come
  // only from the idle wait.
  pool->clear_statistics();
  EXPECT_EQ(pool->worker_sleeps(), 0u);
  EXPECT_EQ(pool->caller_sleeps(), 0u);
  for (uint64_t c : pool->item_counts()) EXPECT_EQ(c, 0u);
  // Idle far beyond the 2 ms spin budget: the workers go to sleep and a job wakes them.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GT(pool->worker_sleeps(), 0u);
  parallel_for(*pool, 1000, [&](uint64_t s, uint64_t e) { total.fetch_add(e - s); });
  EXPECT_EQ(total.load(), 3000u * 64 + 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  // Destroying the pool while its workers sleep must wake and join them within 2 s.
  pool.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(Arbeiter, CallerSleepsWhileAWorkersLongChunkRuns) {
  auto pool = start_pool(2, {});
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> worker_started{false};
  // The caller's chunks wait until the worker holds one, whose chunks are long: the caller runs
  // out of work and must wait for it.
  parallel_for(*pool, 64, [&](uint64_t, uint64_t) {
    if (std::this_thread::get_id() == caller) {
      // Bounded at about 10 s of 1 ms naps, so the test ends even if no worker ever takes a chunk.
      for (int i = 0; i < 10000 && !worker_started.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      worker_started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_TRUE(worker_started.load());
  EXPECT_GE(pool->caller_sleeps(), 1u);
}

TEST(Arbeiter, HardPinningHoldsOneProcessorAndIsPutBack) {
  const std::vector<uint32_t> before = current_affinity();
  if (before.size() < 2) GTEST_SKIP() << "needs two processors";
  // before[1] comes first in the plan; the caller's affinity below shows that the first slot goes
  // to the calling thread.
  const WorkerPlan plan{slot_of(before[1]), slot_of(before[0])};
  {
    // With these arguments the pool pins hard: one processor per thread and no raised priority.
    auto pool = start_pool(2, plan, /*full_plan_length=*/8);
    EXPECT_TRUE(pool->pinned());
    EXPECT_FALSE(pool->pinned_softly());
    EXPECT_FALSE(pool->priority_raised());
    EXPECT_EQ(current_affinity(), std::vector<uint32_t>{before[1]});
    std::mutex lock;
    std::vector<std::vector<uint32_t>> worker_affinities;
    parallel_for(*pool, 2, [&](uint64_t, uint64_t) {
      std::lock_guard guard(lock);
      worker_affinities.push_back(current_affinity());
    });
    for (const auto& a : worker_affinities) {
      EXPECT_TRUE(a == std::vector<uint32_t>{before[0]} || a == std::vector<uint32_t>{before[1]});
    }
  }
  // Leaving the scope destroys the pool, which must restore the caller's original affinity.
  EXPECT_EQ(current_affinity(), before);
}

TEST(Arbeiter, SoftPinningAllowsThePlansProcessorsOfTheGroup) {
  const std::vector<uint32_t> before = current_affinity();
  if (before.size() < 2 || before[1] >= 64) GTEST_SKIP() << "needs two processors in group 0";
  const WorkerPlan plan{slot_of(before[0]), slot_of(before[1])};
  {
    // Three threads for a two-slot plan of full length 2 pin softly: the caller may run on both
    // plan processors, not just one.
    auto pool = start_pool(3, plan, /*full_plan_length=*/2);
    EXPECT_TRUE(pool->pinned());
    EXPECT_TRUE(pool->pinned_softly());
    EXPECT_EQ(current_affinity(), (std::vector<uint32_t>{before[0], before[1]}));
  }
  EXPECT_EQ(current_affinity(), before);
}

TEST(Arbeiter, ProcessorsBeyond63AreNeverPlaced) {
  const std::vector<uint32_t> before = current_affinity();
  for (uint64_t full : {1, 8}) {
    // Number 64 does not fit a group's 64-bit mask, so the pool must neither pin nor touch the
    // affinity, whatever the full plan length.
    auto pool = start_pool(1, {WorkerSlot{0, 64}}, full);
    EXPECT_FALSE(pool->pinned());
    EXPECT_FALSE(pool->pinned_softly());
    EXPECT_EQ(current_affinity(), before);
  }
}

TEST(PoolBalance, Table) {
  struct Case {
    std::vector<uint64_t> counts;
    double low, high;
  } cases[] = {
      {{}, 1, 1}, {{0, 0, 0}, 1, 1}, {{5, 5}, 1, 1}, {{1, 3}, 0.5, 1.5}, {{0, 4, 8}, 0, 2},
  };
  // low and high are the smallest and largest count over the mean: {1, 3} has mean 2, giving 0.5
  // and 1.5; an empty or all-zero list counts as balanced, 1 and 1.
  for (const Case& c : cases) {
    PoolBalance b = pool_balance(c.counts);
    EXPECT_DOUBLE_EQ(b.low, c.low);
    EXPECT_DOUBLE_EQ(b.high, c.high);
  }
}

}  // namespace
}  // namespace quorvalen
