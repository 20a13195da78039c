/*
 * Turns cores, L3 caches and cpu-set entries into core groups used for pinning. build_cpu_topology
 * groups every core with a non-zero mask by efficiency class, processor group and matching L3
 * cache, name_groups names the groups, preference_order ranks the logical processors, and
 * choose_lead picks each group's lead by that rank. GroupDraft holds what the finished CoreGroup
 * lacks, the cache index and pointers into the caller's cores, which are used only within the
 * build call. narrow_cpu_topology later masks a finished topology to allowed processors and falls
 * back to first_lead when the lead is cut.
 */
#include "sysinfo/cpu_topology.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace quorvalen {
namespace {

struct GroupDraft {
  CoreGroup group;
  std::optional<std::size_t> cache;  // index into the caches
  std::vector<const PhysicalCore*> members;
};

// The first cache in the same processor group sharing at least one processor with the core; cores
// without one are grouped with each other by class and group.
std::optional<std::size_t> matching_cache(const PhysicalCore& core, const std::vector<L3Cache>& caches) {
  for (std::size_t i = 0; i < caches.size(); ++i) {
    if (caches[i].group == core.group && (caches[i].mask & core.mask) != 0) return i;
  }
  return std::nullopt;
}

// Ranks logical processors: faster class first, then preferred scheduling, then by place.
std::vector<CpuSetEntry> preference_order(std::vector<CpuSetEntry> entries) {
  // Higher efficiency_class and then higher scheduling_class come first. Example: every class 1
  // entry precedes every class 0 entry, whatever its group or number.
  std::stable_sort(entries.begin(), entries.end(), [](const CpuSetEntry& a, const CpuSetEntry& b) {
    if (a.efficiency_class != b.efficiency_class) return a.efficiency_class > b.efficiency_class;
    if (a.scheduling_class != b.scheduling_class) return a.scheduling_class > b.scheduling_class;
    if (a.group != b.group) return a.group < b.group;
    return a.number < b.number;
  });
  return entries;
}

// The index in the order is the rank; nullopt when the processor has no cpu-set entry.
std::optional<std::uint32_t> rank_of(const std::vector<CpuSetEntry>& order, std::uint16_t group,
                                     std::uint32_t processor) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].group == group && order[i].number == processor) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

void name_groups(std::vector<GroupDraft>& drafts, const std::vector<L3Cache>& caches) {
  // A single group is "alle" whatever its class.
  if (drafts.size() == 1) {
    drafts[0].group.name = "alle";
    return;
  }
  std::vector<std::uint8_t> classes;
  for (const GroupDraft& d : drafts) classes.push_back(d.group.efficiency_class);
  std::sort(classes.begin(), classes.end(), std::greater<>());
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  // Class names are used only with at least two distinct classes; position 0, the highest class,
  // is "p-kerne", and a fourth class becomes "klasse3".
  bool names_unique = classes.size() >= 2;
  if (names_unique) {
    static const char* const FIRST_NAMES[] = {"p-kerne", "e-kerne", "lpe-kerne"};
    for (GroupDraft& d : drafts) {
      auto position = static_cast<std::size_t>(std::find(classes.begin(), classes.end(), d.group.efficiency_class) -
                                               classes.begin());
      d.group.name = position < 3 ? FIRST_NAMES[position] : "klasse" + std::to_string(position);
    }
    // Two groups of one class, such as P-cores under two L3 caches, get the same name; then every
    // group is renamed "ccd" below. Example: classes 1, 1, 0 give "p-kerne" twice, so all become
    // ccd0 to ccd2.
    for (std::size_t i = 0; i < drafts.size() && names_unique; ++i) {
      for (std::size_t j = i + 1; j < drafts.size(); ++j) {
        if (drafts[i].group.name == drafts[j].group.name) names_unique = false;
      }
    }
  }
  if (names_unique) return;
  // Largest L3 first, then processor group, then discovery order: "ccd0" has the largest cache.
  std::vector<std::size_t> order(drafts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& ca = drafts[a].cache;
    const auto& cb = drafts[b].cache;
    // Groups with a cache sort before those without; both then have a cache or neither, so the
    // size comparison is only reached with two caches.
    if (ca.has_value() != cb.has_value()) return ca.has_value();
    if (ca && caches[*ca].size_bytes != caches[*cb].size_bytes) {
      return caches[*ca].size_bytes > caches[*cb].size_bytes;
    }
    return drafts[a].group.group < drafts[b].group.group;
  });
  for (std::size_t place = 0; place < order.size(); ++place) {
    drafts[order[place]].group.name = "ccd" + std::to_string(place);
  }
}

void choose_lead(GroupDraft& draft, const std::vector<CpuSetEntry>& order) {
  std::vector<const PhysicalCore*> eligible;
  for (const PhysicalCore* core : draft.members) {
    // Processor 0 of group 0 carries most interrupts; measure elsewhere when possible.
    if (!(core->group == 0 && core->first_processor == 0)) eligible.push_back(core);
  }
  // When the only core is processor 0 of group 0, it is used anyway.
  if (eligible.empty()) eligible = draft.members;
  const PhysicalCore* chosen = nullptr;
  std::uint64_t best_rank = std::numeric_limits<std::uint64_t>::max();
  for (const PhysicalCore* core : eligible) {
    std::uint64_t rank = std::numeric_limits<std::uint64_t>::max();
    // Without cpu-set entries every rank is the maximum, so the lowest first_processor wins; a
    // core without an entry ranks after any core with one.
    if (!order.empty()) {
      if (auto r = rank_of(order, core->group, core->first_processor)) rank = *r;
    }
    if (chosen == nullptr || rank < best_rank ||
        (rank == best_rank && core->first_processor < chosen->first_processor)) {
      chosen = core;
      best_rank = rank;
    }
  }
  draft.group.lead_processor = chosen->first_processor;
  // rank stays empty without an order, and also when the chosen processor has no entry.
  if (!order.empty()) draft.group.rank = rank_of(order, chosen->group, chosen->first_processor);
}

std::uint64_t allowed_in_group(const std::vector<std::uint32_t>& allowed, std::uint16_t group) {
  std::uint64_t mask = 0;
  for (std::uint32_t cpu : allowed) {
    // Global numbers split as cpu / 64 and cpu % 64. Example: cpu 70 is bit 6 of group 1.
    if (cpu / 64 == group) mask |= std::uint64_t{1} << (cpu % 64);
  }
  return mask;
}

// The first processor of the group's first core, passing over processor 0 of group 0 while
// another core is left; a group without core masks counts each processor as a core.
std::uint32_t first_lead(const CoreGroup& group) {
  std::vector<std::uint32_t> firsts;
  // Each core mask contributes its lowest set processor; narrowing leaves only non-zero masks, and
  // a group reaches this only with a non-zero mask, so firsts is never empty.
  for (std::uint64_t core : group.cores) firsts.push_back(static_cast<std::uint32_t>(std::countr_zero(core)));
  if (firsts.empty()) {
    for (std::uint64_t rest = group.mask; rest != 0; rest &= rest - 1) {
      firsts.push_back(static_cast<std::uint32_t>(std::countr_zero(rest)));
    }
  }
  std::sort(firsts.begin(), firsts.end());
  // Example: firsts {0, 2, 4} give 2 in group 0 and 0 in group 1.
  if (group.group == 0 && firsts.size() > 1 && firsts.front() == 0) return firsts[1];
  return firsts.front();
}

}  // namespace

CpuTopology build_cpu_topology(const std::vector<PhysicalCore>& cores, const std::vector<L3Cache>& caches,
                               const std::vector<CpuSetEntry>& cpu_sets) {
  std::vector<GroupDraft> drafts;
  for (const PhysicalCore& core : cores) {
    if (core.mask == 0) continue;
    std::optional<std::size_t> cache = matching_cache(core, caches);
    GroupDraft* target = nullptr;
    for (GroupDraft& d : drafts) {
      // Equal cache indices mean the same L3, so cores under different caches never share a group.
      if (d.group.efficiency_class == core.efficiency_class && d.group.group == core.group && d.cache == cache) {
        target = &d;
        break;
      }
    }
    if (target == nullptr) {
      GroupDraft draft;
      draft.group.group = core.group;
      draft.group.efficiency_class = core.efficiency_class;
      if (cache) draft.group.l3_kb = caches[*cache].size_bytes / 1024;
      draft.cache = cache;
      drafts.push_back(std::move(draft));
      target = &drafts.back();
    }
    target->members.push_back(&core);
    target->group.cores.push_back(core.mask);
    target->group.mask |= core.mask;
  }
  name_groups(drafts, caches);
  const std::vector<CpuSetEntry> order = preference_order(cpu_sets);
  CpuTopology topology;
  for (GroupDraft& draft : drafts) {
    choose_lead(draft, order);
    // The lead is chosen first, by rank and processor number, so this ordering does not affect it.
    std::sort(draft.group.cores.begin(), draft.group.cores.end(),
              [](std::uint64_t a, std::uint64_t b) { return std::countr_zero(a) < std::countr_zero(b); });
    topology.push_back(std::move(draft.group));
  }
  return topology;
}

CpuTopology narrow_cpu_topology(const CpuTopology& topology, const std::vector<std::uint32_t>& allowed) {
  CpuTopology narrowed;
  // Each group is copied, so the input topology stays unchanged.
  for (CoreGroup group : topology) {
    const std::uint64_t may = allowed_in_group(allowed, group.group);
    group.mask &= may;
    if (group.mask == 0) continue;
    std::vector<std::uint64_t> cores;
    for (std::uint64_t core : group.cores) {
      // Each core keeps only its allowed processors; a core with none drops out.
      if ((core & may) != 0) cores.push_back(core & may);
    }
    // Siblings need not be neighbours, so a narrowed core may start elsewhere.
    std::stable_sort(cores.begin(), cores.end(),
                     [](std::uint64_t a, std::uint64_t b) { return std::countr_zero(a) < std::countr_zero(b); });
    group.cores = std::move(cores);
    // A lead of 64 or more cannot be tested with a 64-bit shift and is treated as not allowed; the
    // rank is cleared because the new lead has no rank here.
    if (group.lead_processor >= 64 || ((may >> group.lead_processor) & 1) == 0) {
      group.lead_processor = first_lead(group);
      group.rank.reset();
    }
    narrowed.push_back(std::move(group));
  }
  return narrowed;
}

CpuTopology detect_cpu_topology(const std::filesystem::path& root) {
  CpuLayout layout = read_cpu_layout(root);
  return build_cpu_topology(layout.cores, layout.caches, layout.cpu_sets);
}

CpuTopology detect_cpu_topology() { return detect_cpu_topology("/"); }

}  // namespace quorvalen
