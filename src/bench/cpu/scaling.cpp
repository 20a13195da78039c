/*
 * Measures how cpu_fp_simd scales over thread counts 1, 2, 4, … up to the maximum.
 * scaling_processor_order lists the cores' first processors before any SMT siblings and alternates
 * between equal groups. measure_scaling runs each count pinned to the first processors of that
 * order and repeats a failed stage once. A second failure, a too-short order or a refused trial
 * binding sends the whole curve to unpinned stages without limits. The curve's variant names the
 * binding or the reason it was dropped.
 */
#include "bench/cpu/scaling.h"

#include <algorithm>
#include <bit>

#include "bench/cpu/cpu_kernels.h"
#include "bench/cpu/pinned_stage.h"
#include "plattform/affinity.h"

namespace quorvalen {
namespace {

constexpr uint64_t SCALING_GROUP_LIST_MAX = 8;

int lowest_bit(uint64_t mask) { return std::countr_zero(mask); }

// The index of the (level+1)-th lowest set bit of the mask.
uint32_t nth_set_bit(uint64_t mask, int level) {
  // Each mask &= mask − 1 clears the lowest set bit; e.g. 0b1011 at level 1 becomes 0b1010, giving
  // index 1.
  for (int i = 0; i < level; ++i) mask &= mask - 1;
  return static_cast<uint32_t>(lowest_bit(mask));
}

struct SortedGroup {
  const CoreGroup* group;
  std::vector<uint64_t> cores;  // non-zero masks, lowest bit first, processor 0's core last
};

int lowest_processor(const CoreGroup& group) {
  // 64 means the group has no non-zero core mask.
  int lowest = 64;
  for (uint64_t mask : group.cores) {
    if (mask != 0) lowest = std::min(lowest, lowest_bit(mask));
  }
  return lowest;
}

std::string group_text(const std::vector<SortedGroup>& groups) {
  auto threads_of = [](const SortedGroup& g) {
    uint64_t threads = 0;
    for (uint64_t mask : g.cores) threads += static_cast<uint64_t>(std::popcount(mask));
    return threads;
  };
  // Above eight groups the text gives only the total counts of groups, cores and threads.
  if (groups.size() > SCALING_GROUP_LIST_MAX) {
    uint64_t cores = 0, threads = 0;
    for (const SortedGroup& g : groups) {
      cores += g.cores.size();
      threads += threads_of(g);
    }
    return std::to_string(groups.size()) + "gruppen:" + std::to_string(cores) + "k" + std::to_string(threads) + "t";
  }
  std::string text;
  for (const SortedGroup& g : groups) {
    if (!text.empty()) text += "+";
    text += g.group->name + ":" + std::to_string(g.cores.size()) + "k" + std::to_string(threads_of(g)) + "t";
  }
  return text;
}

struct Curve {
  std::vector<ScalingPoint> points;
  std::string unit;
  std::optional<std::string> variant;
  std::optional<uint32_t> simd_bits;

  // Unit, variant and SIMD width are kept from the latest stage only.
  void add(uint64_t threads, const StageResult& stage) {
    points.push_back({static_cast<uint32_t>(threads), stage.value});
    unit = stage.unit;
    variant = stage.params.variant;
    simd_bits = stage.params.simd_bits;
  }
};

// count must not exceed the order's length.
std::vector<std::optional<PlannedProcessor>> first_slots(const ProcessorOrder& order, uint64_t count) {
  return {order.processors.begin(), order.processors.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Binds the calling thread to each of the first count processors in turn; one refusal fails the
// trial.
bool trial_binding_passes(const ProcessorOrder& order, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    // The guard puts the previous affinity back at once.
    if (!bind_current_thread(order.processors[i].group, order.processors[i].number)) return false;
  }
  return true;
}

}  // namespace

// 1, the powers of two below n, then n itself; e.g. 12 gives 1, 2, 4, 8, 12, 8 gives 1, 2, 4, 8,
// and 0 or 1 gives only 1.
std::vector<uint64_t> scaling_thread_counts(uint64_t n) {
  std::vector<uint64_t> counts{1};
  for (uint64_t c = 2; c < n; c *= 2) counts.push_back(c);
  if (n > 1) counts.push_back(n);
  return counts;
}

std::optional<ProcessorOrder> scaling_processor_order(const CpuTopology& topology) {
  if (topology.empty()) return std::nullopt;
  std::vector<SortedGroup> groups;
  for (const CoreGroup& group : topology) {
    SortedGroup sorted{&group, {}};
    for (uint64_t mask : group.cores) {
      if (mask != 0) sorted.cores.push_back(mask);
    }
    // A group with no non-zero core mask gives no order at all.
    if (sorted.cores.empty()) return std::nullopt;
    std::stable_sort(sorted.cores.begin(), sorted.cores.end(),
                     [](uint64_t a, uint64_t b) { return lowest_bit(a) < lowest_bit(b); });
    if (group.group == 0) {
      // The core the system does its own work on comes last.
      auto system_core = std::find_if(sorted.cores.begin(), sorted.cores.end(), [](uint64_t m) { return m & 1; });
      // Rotating moves the core holding processor 0 to the end of group 0 and keeps the other
      // cores in order.
      if (system_core != sorted.cores.end()) std::rotate(system_core, system_core + 1, sorted.cores.end());
    }
    groups.push_back(std::move(sorted));
  }
  // Higher efficiency class first, then larger L3, lower group number and lowest processor; the
  // stable sort keeps input order on full ties.
  std::stable_sort(groups.begin(), groups.end(), [](const SortedGroup& a, const SortedGroup& b) {
    const CoreGroup& x = *a.group;
    const CoreGroup& y = *b.group;
    if (x.efficiency_class != y.efficiency_class) return x.efficiency_class > y.efficiency_class;
    if (x.l3_kb.value_or(0) != y.l3_kb.value_or(0)) return x.l3_kb.value_or(0) > y.l3_kb.value_or(0);
    if (x.group != y.group) return x.group < y.group;
    return lowest_processor(x) < lowest_processor(y);
  });
  // levels is the most hardware threads on any one core; level 0 takes every core's lowest
  // processor before any core's second.
  int levels = 0;
  for (const SortedGroup& g : groups) {
    for (uint64_t mask : g.cores) levels = std::max(levels, std::popcount(mask));
  }
  ProcessorOrder order;
  for (int level = 0; level < levels; ++level) {
    for (size_t run_start = 0; run_start < groups.size();) {
      size_t run_end = run_start;
      // A run is a stretch of adjacent groups with the same efficiency class; only groups within
      // one run alternate.
      while (run_end < groups.size() &&
             groups[run_end].group->efficiency_class == groups[run_start].group->efficiency_class) {
        ++run_end;
      }
      std::vector<std::vector<PlannedProcessor>> lists;
      size_t longest = 0;
      for (size_t g = run_start; g < run_end; ++g) {
        std::vector<PlannedProcessor> list;
        for (uint64_t mask : groups[g].cores) {
          // A core with no more than level threads adds nothing at this level.
          if (std::popcount(mask) > level) list.push_back({groups[g].group->group, nth_set_bit(mask, level)});
        }
        longest = std::max(longest, list.size());
        lists.push_back(std::move(list));
      }
      // Equal groups take turns, so the threads spread over their caches.
      for (size_t i = 0; i < longest; ++i) {
        for (const auto& list : lists) {
          // E.g. group A with cores a0, a1 and group B with core b0 give a0, b0, a1.
          if (i < list.size()) order.processors.push_back(list[i]);
        }
      }
      run_start = run_end;
    }
  }
  order.text = "kerne-dann-smt,abwechselnd," + group_text(groups);
  return order;
}

std::optional<Scaling> measure_scaling(const Geruest& geruest, uint64_t max_threads, const LogCallback& log,
                                       const CpuTopology& topology) {
  const std::vector<uint64_t> counts = scaling_thread_counts(max_threads);
  const StageKernelMaker maker = make_stage_kernel(cpu_kernel_row("cpu_fp_simd"), topology);
  const StageLimits limits;
  Curve curve;
  std::optional<std::string> unbound_key;

  std::optional<ProcessorOrder> order = scaling_processor_order(topology);
  // Pinning needs at least max_threads processors in the order.
  if (!order || order->processors.size() < max_threads) {
    unbound_key = "keine-topologie";
    log("  ungebunden (keine-topologie) - die Plattform meldet ihre physischen Kerne nicht vollstaendig; "
        "der Grund steht an der Kurve");
  } else if (!trial_binding_passes(*order, max_threads)) {
    unbound_key = "verweigert";
    log("  ungebunden (verweigert) - die Plattform verweigert die Bindung an mindestens einen Prozessor; "
        "der Grund steht an der Kurve");
  } else {
    log("  gebunden: " + order->text);
    for (uint64_t c : counts) {
      // Each stage takes the first c processors, so a larger count keeps the smaller counts'
      // placements.
      StageOutcome outcome =
          run_pinned_threads(maker, first_slots(*order, c), geruest.dauer, geruest.abschnitte, limits);
      if (auto* failure = std::get_if<StageFailure>(&outcome)) {
        log("  " + std::to_string(c) + " Threads: " + stage_failure_text(*failure) +
            " - die Stufe wird gebunden wiederholt");
        // One repeat, still pinned and with the same limits.
        outcome = run_pinned_threads(maker, first_slots(*order, c), geruest.dauer, geruest.abschnitte, limits);
      }
      if (auto* failure = std::get_if<StageFailure>(&outcome)) {
        log("  " + std::to_string(c) + " Threads: " + stage_failure_text(*failure) +
            " - auch beim zweiten Mal. Die ganze Kurve laeuft ungebunden, der Grund steht an ihr (" +
            stage_failure_key(*failure) + ").");
        unbound_key = stage_failure_key(*failure);
        // Pinned points gathered so far are dropped, so the curve never mixes pinned and unpinned
        // stages.
        curve = Curve{};
        break;
      }
      curve.add(c, std::get<StageResult>(outcome));
    }
  }

  if (unbound_key) {
    for (uint64_t c : counts) {
      // Unpinned stages pass c empty slots and no limits, so they fail only when some thread
      // leaves no run, and that count then just has no point.
      StageOutcome outcome = run_pinned_threads(maker, std::vector<std::optional<PlannedProcessor>>(c), geruest.dauer,
                                                geruest.abschnitte, std::nullopt);
      if (auto* failure = std::get_if<StageFailure>(&outcome)) {
        log("  " + std::to_string(c) + " Threads: " + stage_failure_text(*failure) + " - kein Wert");
        continue;
      }
      curve.add(c, std::get<StageResult>(outcome));
    }
  }

  // Nothing when no count produced a value.
  if (curve.points.empty()) return std::nullopt;
  const std::string binding = unbound_key ? "ungebunden:" + *unbound_key : order->text;
  Scaling scaling;
  scaling.core = "cpu_fp_simd";
  scaling.unit = curve.unit;
  scaling.points = curve.points;
  // E.g. stage variant v gives v@ and the order's text when pinned, or v@ungebunden: and the
  // reason when not.
  scaling.params.variant = curve.variant ? *curve.variant + "@" + binding : binding;
  scaling.params.simd_bits = curve.simd_bits;
  return scaling;
}

}  // namespace quorvalen
