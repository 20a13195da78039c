/*
 * Tests thread placement and memory sizing. plan_thread_placement spreads threads over cache
 * groups, ordered by largest L3 first. placement_variant adds the placement, or the unbound reason
 * and refusal count, to a kernel variant. pin_to_slot pins the calling thread and restores its
 * earlier affinity when the returned object ends. The memory sizing functions derive buffer sizes
 * from cache shares. A test environment variable forces the minimum sizes, and above a size limit
 * the kernel factories return null.
 */
#include "bench/cpu/thread_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "bench/cpu/memory_bandwidth.h"
#include "bench/cpu/memory_latency.h"
#include "bench/cpu/memory_sizing.h"
#include "fixture_topology.h"

namespace quorvalen {
namespace {

constexpr uint64_t MIB = 1024 * 1024;

TEST(ThreadPlan, SpreadsThreadsLargestCacheFirst) {
  // fixture_group takes the L3 size in KiB, so 96 * 1024 shows up as 96 MiB in l3_bytes.
  const CpuTopology two{fixture_group("ccd1", {0x1}, 32 * 1024), fixture_group("ccd0", {0x2}, 96 * 1024)};
  ThreadPlan plan = plan_thread_placement(7, two);
  EXPECT_EQ(plan.processors.size(), 7u);
  EXPECT_EQ(plan.reason, "nicht-vorgesehen");
  ASSERT_EQ(plan.groups.size(), 2u);
  EXPECT_EQ(plan.groups[0].name, "ccd0");
  EXPECT_EQ(plan.groups[0].threads, 3u);
  EXPECT_EQ(plan.groups[0].l3_bytes, 96 * MIB);
  // Seven threads over two groups: the 96 MiB group is listed first with 3 threads, and the 32 MiB
  // group takes 4.
  EXPECT_EQ(plan.groups[1].threads, 4u);

  // More groups than threads: the largest caches only, one thread each.
  ThreadPlan one = plan_thread_placement(1, two);
  ASSERT_EQ(one.groups.size(), 1u);
  EXPECT_EQ(one.groups[0].name, "ccd0");

  // Even zero threads on an empty topology leave one unplaced slot and no groups.
  ThreadPlan none = plan_thread_placement(0, {});
  EXPECT_EQ(none.processors.size(), 1u);
  EXPECT_FALSE(none.processors[0].has_value());
  EXPECT_TRUE(none.groups.empty());
  EXPECT_EQ(none.reason, "nicht-vorgesehen");
}

TEST(ThreadPlan, PlacementVariant) {
  ThreadPlan unplaced = plan_thread_placement(2, {fixture_group("alle", {0x1, 0x2})});
  // With no refusals, an unplaced plan leaves the variant as it is. Refusals add the unbound
  // reason and the count after an @. With no base variant and nothing to add, the result stays
  // empty.
  EXPECT_EQ(placement_variant(unplaced, std::string("splitmix64"), 0), "splitmix64");
  EXPECT_EQ(placement_variant(unplaced, std::string("splitmix64"), 2),
            "splitmix64@ungebunden:nicht-vorgesehen,verweigert=2");
  EXPECT_EQ(placement_variant(unplaced, std::nullopt, 0), std::nullopt);

  ThreadPlan placed;
  placed.groups = {{"p-kerne", 0, 2}, {"e-kerne", 0, 0}, {"lpe-kerne", 0, 1}};
  // Groups with zero threads, here e-kerne, are left out of the text.
  EXPECT_EQ(placement_variant(placed, std::string("stream4"), 0), "stream4@p-kerne:2+lpe-kerne:1");
  // Without a base variant the placement text stands alone, with no @.
  EXPECT_EQ(placement_variant(placed, std::nullopt, 1), "p-kerne:2+lpe-kerne:1,verweigert=1");
}

TEST(PinToSlot, PinsRefusesAndRestores) {
  std::atomic<uint64_t> refusals{0};
  // An empty slot neither pins nor counts a refusal. Number 64 out of range and group 15 that does
  // not exist are both counted.
  EXPECT_FALSE(pin_to_slot(std::nullopt, &refusals).has_value());
  EXPECT_EQ(refusals.load(), 0u);
  EXPECT_FALSE(pin_to_slot(PlannedProcessor{0, 64}, &refusals).has_value());
  EXPECT_EQ(refusals.load(), 1u);
  EXPECT_FALSE(pin_to_slot(PlannedProcessor{15, 63}, &refusals).has_value());  // no such processor here
  EXPECT_EQ(refusals.load(), 2u);

  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  const std::vector<uint32_t> allowed = allowed_processors();  // under a CPU limit not all are
  ASSERT_FALSE(allowed.empty());
  {
    // Pins to the last allowed processor. The returned object lives only inside the braces, and
    // when it ends the affinity must be back to the saved set.
    auto pin =
        pin_to_slot(PlannedProcessor{static_cast<uint16_t>(allowed.back() / 64), allowed.back() % 64}, &refusals);
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(sched_getcpu(), static_cast<int>(allowed.back()));
  }
  cpu_set_t after;
  sched_getaffinity(0, sizeof after, &after);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(MemorySizing, BuffersReachFourTimesTheCacheShare) {
  struct Case {
    std::vector<BufferShare> shares;
    uint64_t bandwidth, latency;
  };
  for (const Case& c : std::vector<Case>{
           {{{32 * MIB, 1}}, 128 * MIB, 128 * MIB},
           {{{96 * MIB, 1}}, 384 * MIB, 384 * MIB},
           {{{32 * MIB, 8}, {32 * MIB, 8}}, 256 * MIB, 256 * MIB},
           {{}, 0, 0},
           {{{UINT64_MAX, 1}}, UINT64_MAX, UINT64_MAX},  // saturates, never wraps
       }) {
    EXPECT_EQ(bandwidth_bytes(c.shares), c.bandwidth);
    EXPECT_EQ(latency_bytes(c.shares), c.latency);
  }
  // One thread uses only the group with the largest cache (32 MiB); four threads use both groups.
  EXPECT_TRUE(memory_buffer_plan(1, {}).empty());
  const CpuTopology two{fixture_group("a", {0x1}, 16 * 1024), fixture_group("b", {0x2}, 32 * 1024)};
  ASSERT_EQ(memory_buffer_plan(1, two).size(), 1u);
  EXPECT_EQ(memory_buffer_plan(1, two)[0].l3_bytes, 32 * MIB);
  EXPECT_EQ(memory_buffer_plan(4, two).size(), 2u);
}

TEST(MemorySizing, TheTestMeasuringTimeTakesTheMinimumBuffers) {
  // Four times a 1 GiB L3 would be 4 GiB per array; under the test setting the kernels that would
  // take it are built with their minimum sizes, and without it the cache decides again.
  const CpuTopology large{fixture_group("alle", {0x1, 0x2}, 1024 * 1024)};
  // The bandwidth minimum covers three arrays and the latency minimum a single chain.
  const uint64_t bandwidth_min_kb = 3 * BANDWIDTH_ARRAY_MIN_BYTES / 1024;
  const uint64_t latency_min_kb = LATENCY_CHAIN_MIN_BYTES / 1024;
  ASSERT_EQ(setenv("QUORVALEN_TEST_MESSDAUER_MS", "20", 1), 0);
  // With the variable set, the plan reports no L3 bytes, so the kernels fall back to their minimum
  // working sets.
  EXPECT_EQ(memory_buffer_plan(1, large)[0].l3_bytes, 0u);
  const ThreadPlan plan = plan_thread_placement(2, large);
  for (const KernBox& kern : {new_mem_bw_kernel(large), new_mem_bw_kernel_nt(plan)}) {
    ASSERT_TRUE(kern);
    EXPECT_EQ(kern->params().working_set_kb, bandwidth_min_kb);
  }
  for (const KernBox& kern : {new_mem_lat_kernel(large), new_mem_lat_kernel_nt(plan)}) {
    ASSERT_TRUE(kern);
    EXPECT_EQ(kern->params().working_set_kb, latency_min_kb);
  }
  ASSERT_EQ(unsetenv("QUORVALEN_TEST_MESSDAUER_MS"), 0);
  // After unsetting, the full 1 GiB L3 is back in the plan.
  EXPECT_EQ(memory_buffer_plan(1, large)[0].l3_bytes, 1024 * MIB);
}

TEST(MemorySizing, KernelsRefuseBuffersAboveEightGibibyte) {
  // Four times 4 GiB of L3 is beyond the limit even for the chain alone: nothing is allocated.
  const CpuTopology huge{fixture_group("alle", {0x1}, 4 * 1024 * 1024)};
  EXPECT_EQ(new_mem_bw_kernel(huge), nullptr);
  EXPECT_EQ(new_mem_lat_kernel(huge), nullptr);
  ThreadPlan plan = plan_thread_placement(2, huge);
  EXPECT_EQ(new_mem_bw_kernel_nt(plan), nullptr);
  EXPECT_EQ(new_mem_lat_kernel_nt(plan), nullptr);
}

TEST(MemorySizing, MultiThreadArraysSplitIntoEqualChunks) {
  // Three threads over three single-thread cores, so the arrays must divide into three equal
  // chunks.
  ThreadPlan plan = plan_thread_placement(3, {fixture_group("alle", {0x1, 0x2, 0x4})});
  KernBox kern = new_mem_bw_kernel_nt(plan);
  ASSERT_TRUE(kern);
  CoreParams p = kern->params();
  EXPECT_EQ(p.threads, 3u);
  // 16,777,216 elements rounded up to a multiple of three, 24 bytes each.
  EXPECT_EQ(p.working_set_kb, 16777218ULL * 24 / 1024);
  EXPECT_EQ(p.variant, "stream4");
  // Three segments give three per-segment values. segment_s gives the positive time of one segment
  // for the same duration.
  std::vector<double> values = kern->run(std::chrono::milliseconds(30), 3);
  ASSERT_EQ(values.size(), 3u);
  double total = 0;
  for (double v : values) total += v;
  EXPECT_GT(total, 0);
  ASSERT_TRUE(kern->segment_s(std::chrono::milliseconds(30), 3).has_value());
  EXPECT_GT(*kern->segment_s(std::chrono::milliseconds(30), 3), 0.0);
}

}  // namespace
}  // namespace quorvalen
