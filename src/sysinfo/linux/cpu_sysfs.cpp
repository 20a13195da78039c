/*
 * Builds a CpuLayout from sysfs. It finds the online processors, gives each an efficiency class,
 * groups processors into physical cores from their sibling lists, collects L3 caches, and adds one
 * CpuSetEntry per online processor. Processors are walked in ascending order, so each core is
 * recorded at its lowest online member. seen_in_core and seen_caches keep a core or cache from
 * being added twice. Global processor numbers are split into 64-wide groups so each mask fits one
 * word.
 */
#include "sysinfo/linux/cpu_sysfs.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// For example, processor 70 is group 1 with bit 6 (70 % 64) set in its mask.
constexpr std::uint32_t GROUP_SIZE = 64;

std::uint16_t group_of(std::uint32_t cpu) { return static_cast<std::uint16_t>(cpu / GROUP_SIZE); }
std::uint64_t bit_of(std::uint32_t cpu) { return std::uint64_t{1} << (cpu % GROUP_SIZE); }

// The processors of one group out of a list, as a mask of that group.
std::uint64_t mask_in_group(const std::vector<std::uint32_t>& cpus, std::uint16_t group) {
  std::uint64_t mask = 0;
  for (std::uint32_t cpu : cpus) {
    if (group_of(cpu) == group) mask |= bit_of(cpu);
  }
  return mask;
}

// A missing file yields nothing; otherwise the file's text is handed to parse_cpu_list.
std::optional<std::vector<std::uint32_t>> read_list(const std::filesystem::path& path) {
  auto text = read_trimmed(path);
  if (!text) return std::nullopt;
  return parse_cpu_list(*text);
}

std::vector<std::uint32_t> online_cpus(const std::filesystem::path& cpu_dir) {
  // The fallback takes only names that are "cpu" followed by digits alone, so entries like
  // "cpufreq" fail the from_chars or end check. The numeric sort matters because read_cpu_layout
  // runs binary_search on this list.
  if (auto listed = read_list(cpu_dir / "online")) return *listed;
  std::vector<std::uint32_t> cpus;
  for (const std::string& name : sorted_entries(cpu_dir)) {
    std::uint32_t cpu = 0;
    if (name.size() > 3 && name.compare(0, 3, "cpu") == 0) {
      auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), cpu);
      if (error == std::errc() && end == name.data() + name.size()) cpus.push_back(cpu);
    }
  }
  std::sort(cpus.begin(), cpus.end());
  return cpus;
}

// "491520K" or "8M" into bytes.
std::optional<std::uint64_t> parse_cache_size(const std::string& text) {
  // For example, "491520K" becomes 491520 * 1024 = 503316480 bytes. A missing number or any unit
  // other than K, M or G yields nothing.
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  const std::string unit(end, text.data() + text.size());
  if (unit.empty()) return value;
  if (unit == "K") return value * 1024;
  if (unit == "M") return value * 1024 * 1024;
  if (unit == "G") return value * 1024 * 1024 * 1024;
  return std::nullopt;
}

// Efficiency classes: Intel hybrid parts list their P and E cores under separate PMUs;
// other machines may give a per-processor capacity. Without either, one class for all.
std::map<std::uint32_t, std::uint8_t> efficiency_classes(const std::filesystem::path& root,
                                                         const std::filesystem::path& cpu_dir,
                                                         const std::vector<std::uint32_t>& cpus) {
  std::map<std::uint32_t, std::uint8_t> classes;
  auto big = read_list(under_root(root, "/sys/devices/cpu_core/cpus"));
  auto small = read_list(under_root(root, "/sys/devices/cpu_atom/cpus"));
  // Hybrid PMU lists win when both are present: P cores get class 1 and E cores class 0. A
  // processor in both lists ends at 0 because the small list is written last.
  if (big && small) {
    for (std::uint32_t cpu : *big) classes[cpu] = 1;
    for (std::uint32_t cpu : *small) classes[cpu] = 0;
    return classes;
  }
  std::map<std::uint32_t, std::uint64_t> capacity;
  std::set<std::uint64_t> distinct;
  for (std::uint32_t cpu : cpus) {
    if (auto value = read_number(cpu_dir / ("cpu" + std::to_string(cpu)) / "cpu_capacity")) {
      capacity[cpu] = *value;
      distinct.insert(*value);
    }
  }
  // Each capacity gets the rank of its value among the distinct values. With capacities 512 and
  // 1024, 512 maps to 0 and 1024 to 1. Ranks are capped at 255, and processors without a capacity
  // get no entry.
  for (const auto& [cpu, value] : capacity) {
    auto position = std::distance(distinct.begin(), distinct.find(value));
    classes[cpu] = static_cast<std::uint8_t>(std::min<long>(position, 255));
  }
  return classes;
}

}  // namespace

CpuLayout read_cpu_layout(const std::filesystem::path& root) {
  CpuLayout layout;
  const std::filesystem::path cpu_dir = under_root(root, "/sys/devices/system/cpu");
  const std::vector<std::uint32_t> cpus = online_cpus(cpu_dir);
  layout.online_processors = static_cast<std::uint32_t>(cpus.size());
  const auto classes = efficiency_classes(root, cpu_dir, cpus);
  auto class_of = [&](std::uint32_t cpu) -> std::uint8_t {
    auto found = classes.find(cpu);
    // Processors missing from the class map count as class 0.
    return found == classes.end() ? 0 : found->second;
  };

  std::set<std::uint32_t> seen_in_core;
  std::set<std::vector<std::uint32_t>> seen_caches;
  for (std::uint32_t cpu : cpus) {
    const std::filesystem::path dir = cpu_dir / ("cpu" + std::to_string(cpu));
    if (!seen_in_core.count(cpu)) {
      // core_cpus_list is preferred, and thread_siblings_list is the fallback.
      auto siblings = read_list(dir / "topology/core_cpus_list");
      if (!siblings) siblings = read_list(dir / "topology/thread_siblings_list");
      // Without its topology a processor belongs to no known core.
      if (!siblings) siblings.emplace();
      std::vector<std::uint32_t> members;
      for (std::uint32_t sibling : *siblings) {
        // Only online siblings not yet placed in a core count, so offline threads never enter a
        // mask or a count.
        if (std::binary_search(cpus.begin(), cpus.end(), sibling) && !seen_in_core.count(sibling)) {
          members.push_back(sibling);
        }
      }
      // A core is recorded only when the processor itself is among the members. For example, cpu 0
      // with siblings "0,8" gives mask bits 0 and 8 and logical_processors 2. A processor without
      // topology gets no core but still gets a cpu set entry.
      if (std::find(members.begin(), members.end(), cpu) != members.end()) {
        for (std::uint32_t member : members) seen_in_core.insert(member);
        PhysicalCore core;
        core.first_processor = cpu % GROUP_SIZE;
        core.group = group_of(cpu);
        // The mask covers only members in the core's own group, while logical_processors counts
        // every member.
        core.mask = mask_in_group(members, core.group);
        core.efficiency_class = class_of(cpu);
        core.logical_processors = static_cast<std::uint32_t>(members.size());
        layout.cores.push_back(core);
      }
    }
    for (const std::string& index : sorted_entries(dir / "cache")) {
      if (index.rfind("index", 0) != 0) continue;
      // Only level 3 caches are kept; an unreadable level is not 3 and is skipped.
      if (read_number(dir / "cache" / index / "level") != std::uint64_t{3}) continue;
      auto shared = read_list(dir / "cache" / index / "shared_cpu_list");
      auto size_text = read_trimmed(dir / "cache" / index / "size");
      auto size = size_text ? parse_cache_size(*size_text) : std::nullopt;
      // Every processor sharing a cache reports the same list, so an already-inserted list is
      // skipped. So are missing or empty lists and unparsable sizes.
      if (!shared || shared->empty() || !size || !seen_caches.insert(*shared).second) continue;
      // A cache shared across a group boundary is listed once per group, as each group sees it.
      std::set<std::uint16_t> groups;
      for (std::uint32_t member : *shared) groups.insert(group_of(member));
      // For example, shared 60-67 gives group 0 bits 60..63 and group 1 bits 0..3, each entry with
      // the full size.
      for (std::uint16_t group : groups) layout.caches.push_back(L3Cache{mask_in_group(*shared, group), group, *size});
    }
    CpuSetEntry entry;
    entry.group = group_of(cpu);
    entry.number = cpu % GROUP_SIZE;
    entry.efficiency_class = class_of(cpu);
    // Without acpi_cppc/highest_perf the scheduling class is 0.
    entry.scheduling_class = static_cast<std::uint32_t>(read_number(dir / "acpi_cppc/highest_perf").value_or(0));
    layout.cpu_sets.push_back(entry);
  }
  return layout;
}

}  // namespace quorvalen
