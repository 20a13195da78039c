/*
 * Splits a thread count over the core groups by L3 size and turns a plan into the variant text.
 * The plan leaves every processor slot empty, so pin_to_slot binds nothing for it, and
 * placement_variant passes the inner variant through unless a pin was refused.
 */
#include "bench/cpu/thread_plan.h"

#include <algorithm>

namespace quorvalen {
namespace {

std::string placement_text(const ThreadPlan& plan) {
  // A set reason replaces the group list, e.g. "ungebunden:nicht-vorgesehen".
  if (!plan.reason.empty()) return "ungebunden:" + plan.reason;
  std::string text;
  for (const PlanGroup& group : plan.groups) {
    // Groups given no thread are left out; the rest are joined as "name:count" with "+".
    if (group.threads == 0) continue;
    if (!text.empty()) text += "+";
    text += group.name + ":" + std::to_string(group.threads);
  }
  return text;
}

}  // namespace

ThreadPlan plan_thread_placement(uint64_t threads, const CpuTopology& topology) {
  uint64_t t = std::max<uint64_t>(threads, 1);
  ThreadPlan plan;
  plan.processors.assign(t, std::nullopt);
  plan.reason = PLAN_NOT_PLACED;
  if (topology.empty()) return plan;
  std::vector<const CoreGroup*> by_cache;
  for (const CoreGroup& group : topology) by_cache.push_back(&group);
  // Stable sort: groups without an L3 size rank as 0, last, and equal sizes keep topology order.
  std::stable_sort(by_cache.begin(), by_cache.end(),
                   [](const CoreGroup* a, const CoreGroup* b) { return a->l3_kb.value_or(0) > b->l3_kb.value_or(0); });
  // With fewer threads than groups, only the t largest-cache groups get one thread each. E.g. t=5,
  // k=3: t/k=1 and t%k=2, so groups 1 and 2 get 2 and group 0 gets 1.
  uint64_t k = std::min<uint64_t>(t, by_cache.size());
  for (uint64_t i = 0; i < k; ++i) {
    const CoreGroup& group = *by_cache[i];
    // The last t mod k groups, those with the smaller caches, take one thread more.
    uint64_t extra = i >= k - t % k ? 1 : 0;
    plan.groups.push_back({group.name, group.l3_kb.value_or(0) * 1024, t / k + extra});
  }
  return plan;
}

std::optional<AffinityGuard> pin_to_slot(const std::optional<PlannedProcessor>& slot, std::atomic<uint64_t>* refusals) {
  if (!slot) return std::nullopt;
  auto guard = bind_current_thread(slot->group, slot->number);
  if (!guard && refusals) refusals->fetch_add(1);
  return guard;
}

std::optional<std::string> placement_variant(const ThreadPlan& plan, const std::optional<std::string>& inner,
                                             uint64_t refusals) {
  if (plan.reason == PLAN_NOT_PLACED && refusals == 0) return inner;
  std::string placement = placement_text(plan);
  if (refusals > 0) placement += ",verweigert=" + std::to_string(refusals);
  return inner ? *inner + "@" + placement : placement;
}

}  // namespace quorvalen
