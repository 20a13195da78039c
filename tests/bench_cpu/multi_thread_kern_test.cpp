/*
 * Tests MultiThreadKern, which drives one kernel per slot of a ThreadPlan. run adds the values of
 * all threads segment by segment. params reports the thread count and a variant that carries the
 * placement and any refused pins. A thread whose kernel throws is left out of the sums.
 * new_multi_thread_kernel is checked to return a kernel only when the maker succeeds for every
 * slot, and null otherwise.
 */
#include "bench/cpu/multi_thread_kern.h"

#include <gtest/gtest.h>

#include "fake_kern.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

// Gives every slot no processor, so no pin is tried, and marks the plan with the not-placed
// reason.
ThreadPlan unplaced(size_t threads) {
  ThreadPlan plan;
  plan.processors.assign(threads, std::nullopt);
  plan.reason = PLAN_NOT_PLACED;
  return plan;
}

std::vector<KernBox> fakes(std::vector<std::vector<double>> values) {
  std::vector<KernBox> kerns;
  for (auto& v : values) kerns.push_back(std::make_unique<FakeKern>(v));
  return kerns;
}

TEST(MultiThreadKern, SumsTheThreadsPerSegment) {
  MultiThreadKern kern(fakes({{1, 2, 3}, {10, 20, 30, 40}}), unplaced(2));
  // Sums per segment are 1+10, 2+20 and 3+30; the second fake's fourth value is never reached.
  // Asking for zero segments still yields one value, the first sum.
  EXPECT_EQ(kern.run(Dauer::zero(), 3), (std::vector<double>{11, 22, 33}));
  EXPECT_EQ(kern.run(Dauer::zero(), 0), (std::vector<double>{11}));
  CoreParams p = kern.params();
  EXPECT_EQ(p.threads, 2u);
  EXPECT_EQ(p.working_set_kb, 20u);
  EXPECT_EQ(p.variant, "fake");
  EXPECT_EQ(p.simd_bits, 256u);
  EXPECT_FALSE(kern.higher_is_better());

  MultiThreadKern single(fakes({{4, 5}}), unplaced(1));
  EXPECT_EQ(single.run(Dauer::zero(), 2), (std::vector<double>{4, 5}));
  EXPECT_EQ(single.params().threads, 1u);
}

TEST(MultiThreadKern, RefusedPinsAreCountedAndNamed) {
  ThreadPlan plan = unplaced(2);
  // Slot 1 names number 64 in group 0, which the pin refuses; the refusal is counted on every run,
  // so two runs give two refusals and the variant text shows both.
  plan.processors[1] = PlannedProcessor{0, 64};
  MultiThreadKern kern(fakes({{1}, {1}}), plan);
  kern.run(Dauer::zero(), 1);
  kern.run(Dauer::zero(), 1);
  EXPECT_EQ(kern.refusals(), 2u);
  EXPECT_EQ(kern.params().variant, "fake@ungebunden:nicht-vorgesehen,verweigert=2");
}

TEST(MultiThreadKern, AThreadThatThrowsIsLeftOut) {
  // The fatal hook is replaced by one that does nothing while the thrown kernel is reported, and
  // reset at the end so later tests see the default.
  set_fatal_hook([](const FatalInfo&) {});
  auto kerns = fakes({{1, 1}, {2, 2}, {4, 4}});
  static_cast<FakeKern&>(*kerns[1]).throws = true;
  MultiThreadKern kern(std::move(kerns), unplaced(3));
  // Only the first and third fakes contribute, so each segment is 1+4.
  EXPECT_EQ(kern.run(Dauer::zero(), 2), (std::vector<double>{5, 5}));
  set_fatal_hook(nullptr);
}

TEST(MultiThreadKern, FactoryBuildsOnePerSlotOrNothing) {
  std::atomic<int> destroyed{0};
  KernBox all = new_multi_thread_kernel(unplaced(3), [&](uint64_t i) -> KernBox {
    return std::make_unique<FakeKern>(std::vector<double>{static_cast<double>(i)}, &destroyed);
  });
  ASSERT_TRUE(all);
  EXPECT_EQ(all->params().threads, 3u);

  // Slot 1 yields no kernel, so the factory returns null and destroys the kernels it already built
  // for slots 0 and 2.
  KernBox missing = new_multi_thread_kernel(unplaced(3), [&](uint64_t i) -> KernBox {
    if (i == 1) return nullptr;
    return std::make_unique<FakeKern>(std::vector<double>{1}, &destroyed);
  });
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(destroyed.load(), 2);  // the two built kernels were dropped

  set_fatal_hook([](const FatalInfo&) {});
  // A maker that throws is handled like one that returns null: the factory yields null rather than
  // letting the exception escape.
  KernBox thrown = new_multi_thread_kernel(unplaced(2), [&](uint64_t i) -> KernBox {
    if (i == 0) throw std::runtime_error("kaputt");
    return std::make_unique<FakeKern>(std::vector<double>{1});
  });
  set_fatal_hook(nullptr);
  EXPECT_EQ(thrown, nullptr);
}

}  // namespace
}  // namespace quorvalen
