/*
 * Tests that plan_physics_threads turns a CPU topology and the process's allowed processors into
 * ordered classes of worker slots, and that flatten_plan lays those classes out as one worker
 * order. A table of small topologies checks the order, a second test the fields of each class, and
 * a last one runs plan_pool_workers on this machine. Processors are compared as global numbers.
 */
#include "szenen/physik/plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plattform/affinity.h"

namespace quorvalen {
namespace {

// Builds a cluster whose mask is the given mask ORed with every core mask, so cluster("a", 8,
// {0b11, 0b1100}) gets mask 0b1111; a mask of 0 with no cores gives a cluster without processors.
CoreGroup cluster(std::string name, std::optional<uint64_t> l3_kb, std::vector<uint64_t> cores, uint64_t mask = 0,
                  uint16_t group = 0) {
  CoreGroup g;
  g.name = std::move(name);
  g.l3_kb = l3_kb;
  g.cores = std::move(cores);
  g.mask = mask;
  for (uint64_t c : g.cores) g.mask |= c;
  g.group = group;
  return g;
}

// Turns each slot into its global processor number: group 1, number 2 becomes 66.
std::vector<uint32_t> numbers(const WorkerPlan& plan) {
  std::vector<uint32_t> out;
  for (const WorkerSlot& s : plan) out.push_back(s.group * 64 + s.number);
  return out;
}

std::vector<uint32_t> range(uint32_t n) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

// Worked case: cluster b has the larger L3, so its cores' first threads 4 and 6 lead, then a's 0
// and 2, then the second threads 5, 7, 1, 3. In the affinity case core 0b11 has no allowed
// processor, so 2 and 4 lead and 3 follows.
TEST(ThreadPlan, WorkerOrderTable) {
  struct Case {
    const char* what;
    CpuTopology topology;
    std::vector<uint32_t> allowed;
    std::vector<uint32_t> plan;
  } cases[] = {
      {"no clusters: every allowed processor", {}, range(6), {0, 1, 2, 3, 4, 5}},
      {"larger L3 first, first threads of every core first",
       {cluster("a", 32 * 1024, {0b11, 0b1100}), cluster("b", 96 * 1024, {0b110000, 0b11000000})},
       range(8),
       {4, 6, 0, 2, 5, 7, 1, 3}},
      {"no per-core masks: every processor a core", {cluster("x", 1024, {}, 0b1011)}, range(4), {0, 1, 3}},
      {"equal L3: group, then lowest processor",
       {cluster("g1", 512, {0b1}, 0, 1), cluster("hi", 512, {0b100}), cluster("lo", 512, {0b10})},
       range(128),
       {1, 2, 64}},
      {"missing L3 counts as 0", {cluster("none", std::nullopt, {0b1}), cluster("some", 1, {0b10})}, range(2), {1, 0}},
      {"no SMT: class order", {cluster("a", 8, {0b1, 0b10, 0b100})}, range(3), {0, 1, 2}},
      {"a cluster with an empty mask contributes nothing",
       {cluster("empty", 64, {}), cluster("b", 8, {0b1})},
       range(2),
       {0}},
      {"the process's affinity narrows the plan",
       {cluster("a", 8, {0b11, 0b1100, 0b110000, 0b11000000})},
       {2, 3, 4},
       {2, 4, 3}},
      {"no allowed processor in any cluster: the allowed ones", {cluster("a", 8, {0b11})}, {5, 6}, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PlanClass> classes = plan_physics_threads(c.topology, c.allowed);
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(numbers(flatten_plan(classes)), c.plan);
  }
}

TEST(ThreadPlan, ClassFields) {
  std::vector<PlanClass> none = plan_physics_threads({}, range(3));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].name, "alle");
  EXPECT_EQ(none[0].cores, 3u);
  EXPECT_EQ(none[0].l3_bytes, 0u);

  // With its only mask 0 the cluster holds no processor, yet the one class still carries its name.
  std::vector<PlanClass> named = plan_physics_threads({cluster("ccd0", 0, {}, 0)}, range(2));
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].name, "ccd0");

  std::vector<PlanClass> two = plan_physics_threads(
      {cluster("a", 32 * 1024, {0b11, 0b1100}), cluster("b", 96 * 1024, {0b110000, 0b11000000})}, range(8));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].name, "b");
  EXPECT_EQ(two[0].index, 0u);
  EXPECT_EQ(two[0].l3_bytes, 96u * 1024 * 1024);
  EXPECT_EQ(two[0].cores, 2u);
  EXPECT_EQ(two[1].index, 1u);
}

TEST(ThreadPlan, ThisMachineHasAWorkerForEveryAllowedProcessor) {
  WorkerPlan plan = plan_pool_workers();
  EXPECT_FALSE(plan.empty());
  std::vector<uint32_t> planned = numbers(plan);
  // Sorted, the plan must equal the allowed list: every allowed processor once, none twice, none
  // other.
  std::sort(planned.begin(), planned.end());
  EXPECT_EQ(planned, allowed_processors());
}

}  // namespace
}  // namespace quorvalen
