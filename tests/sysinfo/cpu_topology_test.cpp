/*
 * Checks how a CPU topology is built from a core list, L3 caches and preference entries, read from
 * sysfs-style trees, and narrowed to a set of allowed processors. Small helpers build the inputs:
 * cores lays out cores of equal thread count with masks inside groups of 64, and cache wraps an L3
 * mask and size. names and summaries flatten a result into strings, so a whole topology compares
 * in one assertion. The laptop and desktop fixture trees under the test data folder cover real
 * layouts, and server_tree writes a 96-processor tree into a temporary folder for the case above
 * 64 processors.
 */
#include "sysinfo/cpu_topology.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace quorvalen {
namespace {

// The path comes from a compile-time definition, so the tests find their fixture trees wherever
// the build puts them.
const std::filesystem::path DATA = QUORVALEN_TEST_DATA_DIR;

// Cores of `threads` processors each, numbered from `first`, all in class `klass`.
std::vector<PhysicalCore> cores(std::uint32_t first, std::uint32_t count, std::uint32_t threads, std::uint8_t klass) {
  std::vector<PhysicalCore> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each core takes `threads` consecutive numbers: cores(0, 4, 2, 0) starts cores at processors
    // 0, 2, 4 and 6.
    const std::uint32_t cpu = first + i * threads;
    PhysicalCore core;
    // The group number and the position inside the group split the processor number at 64, so
    // processor 70 becomes bit 6 of group 1.
    core.group = static_cast<std::uint16_t>(cpu / 64);
    core.first_processor = cpu % 64;
    // A 64-thread core is handled apart because shifting 1ull by 64 is undefined; otherwise the
    // low `threads` bits are moved up, so two threads at processor 4 give 0x30.
    core.mask = ((threads == 64 ? ~0ull : ((1ull << threads) - 1))) << (cpu % 64);
    core.efficiency_class = klass;
    core.logical_processors = threads;
    out.push_back(core);
  }
  return out;
}

std::vector<PhysicalCore> join(std::vector<PhysicalCore> a, const std::vector<PhysicalCore>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

L3Cache cache(std::uint64_t mask, std::uint64_t kib, std::uint16_t group = 0) {
  // The third field gets kib times 1024; the tests expect l3_kb to report kib again, for example
  // 32768 for cache(0xFF, 32768).
  return L3Cache{mask, group, kib * 1024};
}

std::vector<std::string> names(const CpuTopology& topology) {
  std::vector<std::string> out;
  for (const CoreGroup& g : topology) out.push_back(g.name);
  return out;
}

TEST(CpuTopology, OneCacheOneClassIsAllWithLeadOffProcessorZero) {
  auto topology = build_cpu_topology(cores(0, 4, 2, 0), {cache(0xFF, 32768)}, {});
  ASSERT_EQ(topology.size(), 1u);
  EXPECT_EQ(topology[0].name, "alle");
  // Core 0 holds processors 0 and 1, so the lead skips it and takes the first processor of the
  // next core, 2.
  EXPECT_EQ(topology[0].lead_processor, 2u);
  // Without preference entries no rank is known.
  EXPECT_FALSE(topology[0].rank.has_value());
  EXPECT_EQ(topology[0].l3_kb, 32768u);
  EXPECT_EQ(topology[0].mask, 0xFFu);
  EXPECT_EQ(topology[0].cores, (std::vector<std::uint64_t>{0x3, 0xC, 0x30, 0xC0}));
}

TEST(CpuTopology, NamesFollowClassesOrCacheSizes) {
  struct Case {
    const char* what;
    std::vector<PhysicalCore> cores;
    std::vector<L3Cache> caches;
    std::vector<std::string> names;
  };
  // Names are compared in topology order. In these cases the ccd numbers go to the largest cache
  // first and, within one cache, to the higher class first, while groups split only by class are
  // named p, e and lpe from the highest class down.
  const Case cases[] = {
      {"two caches, larger second", cores(0, 4, 1, 0), {cache(0x3, 32768), cache(0xC, 98304)}, {"ccd1", "ccd0"}},
      {"hybrid, shared cache",
       join(cores(0, 2, 2, 1), cores(4, 4, 1, 0)),
       {cache(0xFF, 12288)},
       {"p-kerne", "e-kerne"}},
      {"three classes",
       join(join(cores(0, 2, 1, 2), cores(2, 2, 1, 1)), cores(4, 2, 1, 0)),
       {cache(0x3F, 1024)},
       {"p-kerne", "e-kerne", "lpe-kerne"}},
      {"performance cores behind two caches",
       join(cores(0, 2, 1, 1), join(cores(2, 2, 1, 1), cores(4, 2, 1, 0))),
       {cache(0x3, 1024), cache(0x3C, 4096)},
       {"ccd2", "ccd0", "ccd1"}},
      {"no cache: grouped by class", join(cores(0, 2, 1, 1), cores(2, 2, 1, 0)), {}, {"p-kerne", "e-kerne"}},
  };
  // The case text goes into the failure message to show which entry failed.
  for (const Case& c : cases) EXPECT_EQ(names(build_cpu_topology(c.cores, c.caches, {})), c.names) << c.what;
}

TEST(CpuTopology, PreferenceOrderChoosesLeadAndRank) {
  // Processor 3 is the preferred core; processor 0 is never chosen while others exist.
  std::vector<CpuSetEntry> sets;
  // Processor 0 carries the highest fourth value, 250, yet the expected lead is processor 3 with
  // 200, above the 100 of processors 1 and 2.
  for (std::uint32_t cpu = 0; cpu < 4; ++cpu) sets.push_back({0, cpu, 0, cpu == 3 ? 200u : cpu == 0 ? 250u : 100u});
  auto topology = build_cpu_topology(cores(0, 4, 1, 0), {cache(0xF, 1024)}, sets);
  ASSERT_EQ(topology.size(), 1u);
  EXPECT_EQ(topology[0].lead_processor, 3u);
  EXPECT_EQ(topology[0].rank, 1u);
  // A lone core holding processor 0 still leads its group.
  auto single = build_cpu_topology(cores(0, 1, 1, 0), {}, {});
  // With no other core, the rule that avoids processor 0 gives way.
  EXPECT_EQ(single[0].lead_processor, 0u);
}

TEST(CpuTopology, MoreThanSixtyFourProcessorsStayWithinTheirGroups) {
  // 96 single-thread cores, one L3 per 48 cores; the second cache straddles groups 0 and 1.
  auto all = cores(0, 96, 1, 0);
  // The second and third entries split one 48-core L3 at the group boundary: bits 48-63 of group 0
  // and bits 0-31 of group 1 together cover processors 48 to 95, and each entry becomes its own
  // group.
  std::vector<L3Cache> caches = {cache(0x0000FFFFFFFFFFFFull, 32768, 0), cache(0xFFFF000000000000ull, 32768, 0),
                                 cache(0xFFFFFFFFull, 32768, 1)};
  auto topology = build_cpu_topology(all, caches, {});
  ASSERT_EQ(topology.size(), 3u);
  EXPECT_EQ(names(topology), (std::vector<std::string>{"ccd0", "ccd1", "ccd2"}));
  EXPECT_EQ(topology[0].group, 0u);
  // Processor 0 of group 0 is avoided, so the lead is processor 1.
  EXPECT_EQ(topology[0].lead_processor, 1u);
  EXPECT_EQ(topology[1].mask, 0xFFFF000000000000ull);
  EXPECT_EQ(topology[1].lead_processor, 48u);
  EXPECT_EQ(topology[2].group, 1u);
  EXPECT_EQ(topology[2].mask, 0xFFFFFFFFull);
  EXPECT_EQ(topology[2].lead_processor, 0u);  // processor 0 of group 1 is an ordinary core
  // Thirty-two single-thread cores, processors 64 to 95.
  EXPECT_EQ(topology[2].cores.size(), 32u);
}

// The fixture machines' sysfs trees; a field left empty is not looked at.
TEST(CpuTopology, MachinesFromSysfs) {
  // Fields left as nullopt are skipped in the comparison below; name and lead_processor are always
  // compared.
  struct Gruppe {
    const char* name;
    std::optional<std::vector<std::uint64_t>> cores;
    std::optional<std::uint64_t> mask;
    std::uint32_t lead_processor;
    std::optional<std::uint32_t> rank;
    std::optional<std::uint64_t> l3_kb;
  };
  struct Fall {
    const char* machine;
    std::vector<Gruppe> gruppen;
  };
  // On the desktop, ccd1 comes first with cores 0x11 and 0x22, so its lead is processor 1 after
  // core 0 is skipped, while ccd0, the group with the larger 98304 KiB cache, is listed second.
  const Fall faelle[] = {
      {"laptop", {{"p-kerne", {{0x3, 0xC}}, {}, 2, 0, 12288}, {"e-kerne", {}, 0xF0, 4, 4, {}}}},
      // Linux numbers the second threads after all cores: core 0 is processors 0 and 4.
      {"desktop", {{"ccd1", {{0x11, 0x22}}, {}, 1, {}, 32768}, {"ccd0", {}, {}, 2, 0, 98304}}},
  };
  for (const Fall& f : faelle) {
    // Each topology is read from the machine's own fixture tree, not from the live system.
    const CpuTopology topology = detect_cpu_topology(DATA / f.machine);
    // ASSERT stops this test before the loop indexes past a short result.
    ASSERT_EQ(topology.size(), f.gruppen.size()) << f.machine;
    for (std::size_t i = 0; i < f.gruppen.size(); ++i) {
      const CoreGroup& g = topology[i];
      const Gruppe& w = f.gruppen[i];
      EXPECT_EQ(g.name, w.name) << f.machine << " " << i;
      if (w.cores) {
        EXPECT_EQ(g.cores, *w.cores) << f.machine << " " << w.name;
      }
      if (w.mask) {
        EXPECT_EQ(g.mask, *w.mask) << f.machine << " " << w.name;
      }
      EXPECT_EQ(g.lead_processor, w.lead_processor) << f.machine << " " << w.name;
      if (w.rank) {
        EXPECT_EQ(g.rank, w.rank) << f.machine << " " << w.name;
      }
      if (w.l3_kb) {
        EXPECT_EQ(g.l3_kb, w.l3_kb) << f.machine << " " << w.name;
      }
    }
  }
}

// Writes a processor tree of `count` single-thread cores below a fresh temporary folder.
std::filesystem::path server_tree(std::uint32_t count, std::uint32_t per_cache) {
  // The process id in the folder name keeps concurrent test processes apart, and remove_all clears
  // a tree left over from an earlier run with the same id.
  const auto root = std::filesystem::temp_directory_path() / ("quorvalen-topology-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  auto write = [](const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  };
  const auto cpu_dir = root / "sys/devices/system/cpu";
  // count must be at least 1; for 96 the list reads 0-95.
  write(cpu_dir / "online", "0-" + std::to_string(count - 1));
  for (std::uint32_t cpu = 0; cpu < count; ++cpu) {
    const auto dir = cpu_dir / ("cpu" + std::to_string(cpu));
    // Rounds down to the first processor of the cache block: for cpu 70 and per_cache 48, first is
    // 48 and the shared list reads 48-95.
    const std::uint32_t first = cpu / per_cache * per_cache;
    // Each processor lists only itself as a core sibling, so every core has one thread.
    write(dir / "topology/core_cpus_list", std::to_string(cpu));
    write(dir / "cache/index3/level", "3");
    write(dir / "cache/index3/size", "32768K");
    write(dir / "cache/index3/shared_cpu_list", std::to_string(first) + "-" + std::to_string(first + per_cache - 1));
  }
  return root;
}

TEST(CpuTopology, SysfsProcessorsBeyondSixtyFourFormTheirOwnGroups) {
  // 96 processors, one L3 per 48: the second cache straddles the group boundary at 64.
  const auto root = server_tree(96, 48);
  auto topology = detect_cpu_topology(root);
  // The tree is removed before any ASSERT can end the test early, so a failure leaves no folder
  // behind.
  std::filesystem::remove_all(root);
  ASSERT_EQ(topology.size(), 3u);
  EXPECT_EQ(topology[0].mask, 0x0000FFFFFFFFFFFFull);
  EXPECT_EQ(topology[1].mask, 0xFFFF000000000000ull);
  EXPECT_EQ(topology[2].group, 1u);
  EXPECT_EQ(topology[2].mask, 0xFFFFFFFFull);
  EXPECT_EQ(topology[2].l3_kb, 32768u);
  EXPECT_EQ(topology[2].lead_processor, 0u);
  EXPECT_EQ(topology[2].rank, 64u);
}

TEST(CpuTopology, NoTopologyFilesGiveNoGroups) {
  // The vm tree lacks the topology files and the missing folder does not exist; both must give an
  // empty topology.
  EXPECT_TRUE(detect_cpu_topology(DATA / "vm").empty());
  EXPECT_TRUE(detect_cpu_topology(DATA / "missing").empty());
}

std::string rank_text(const CoreGroup& g) { return g.rank ? std::to_string(*g.rank) : "-"; }

// One group as "name mask lead rank cores", in hexadecimal masks; "-" for an unknown rank.
std::string summary(const CoreGroup& g) {
  std::ostringstream text;
  // Mask and core masks print in hexadecimal, lead and rank in decimal, so the stream is switched
  // back to hex after the rank. The laptop p-kerne group prints as "p-kerne f 2 0 3 c".
  text << g.name << " " << std::hex << g.mask << std::dec << " " << g.lead_processor << " " << rank_text(g) << std::hex;
  for (std::uint64_t core : g.cores) text << " " << core;
  return text.str();
}

std::vector<std::string> summaries(const CpuTopology& topology) {
  std::vector<std::string> out;
  for (const CoreGroup& g : topology) out.push_back(summary(g));
  return out;
}

// Lists 0 to n-1; up_to(8) allows every laptop processor.
std::vector<std::uint32_t> up_to(std::uint32_t n) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t cpu = 0; cpu < n; ++cpu) out.push_back(cpu);
  return out;
}

TEST(CpuTopology, NarrowedToTheProcessorsAMaskAllows) {
  const CpuTopology laptop = detect_cpu_topology(DATA / "laptop");    // p-kerne 0-3 (lead 2), e-kerne 4-7
  const CpuTopology desktop = detect_cpu_topology(DATA / "desktop");  // siblings k and k+4
  // Two caches of equal size, all 64 processors of group 0 and processors 64-95 of group 1, which
  // gives the groups ccd0 and ccd1.
  const CpuTopology server = build_cpu_topology(
      cores(0, 96, 1, 0), {cache(0xFFFFFFFFFFFFFFFFull, 1024, 0), cache(0xFFFFFFFFull, 1024, 1)}, {});
  CoreGroup no_core_masks;
  no_core_masks.name = "alle";
  // A group with a mask but no core list, for narrowing by the mask alone.
  no_core_masks.mask = 0b1011;
  struct Case {
    const char* what;
    CpuTopology topology;
    std::vector<std::uint32_t> allowed;
    std::vector<std::string> groups;
  };
  // Worked case: allowing 0, 1, 3, 5 and 6 cuts p-kerne to mask 0xb with cores 0x3 and 0x8; lead 2
  // is gone and core 0x3 holds processor 0, so processor 3 leads and the rank is dropped. For
  // desktop {4, 1}, cores 0x11 and 0x22 shrink to 0x10 and 0x2 and are sorted as 2 10, and the
  // lead 1 stays, keeping its rank. Allowed numbers are global, so 70 in the server is bit 6 of
  // group 1.
  const Case cases[] = {
      {"every processor allowed: unchanged", laptop, up_to(8), {"p-kerne f 2 0 3 c", "e-kerne f0 4 4 10 20 40 80"}},
      {"a group with no allowed processor drops out, the other keeps its name",
       laptop,
       {4, 5},
       {"e-kerne 30 4 4 10 20"}},
      {"an excluded lead gives way to the first allowed core, processor 0 last",
       laptop,
       {0, 1, 3, 5, 6},
       {"p-kerne b 3 - 3 8", "e-kerne 60 5 - 20 40"}},
      {"processor 0 alone still leads", desktop, {0}, {"ccd1 1 0 - 1"}},
      {"siblings apart: the narrowed cores are sorted again",
       desktop,
       {4, 1},
       {"ccd1 12 1 " + rank_text(desktop[0]) + " 2 10"}},
      {"a second processor group narrows by its own numbers", server, {70}, {"ccd1 40 6 - 40"}},
      {"no core masks: the allowed processors of the group's mask", {no_core_masks}, {1, 3}, {"alle a 1 -"}},
      {"nothing allowed: no group", laptop, {}, {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case text to every failure in this iteration.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(summaries(narrow_cpu_topology(c.topology, c.allowed)), c.groups);
  }
}

TEST(CpuTopology, ThisMachineHasItsProcessors) {
  std::uint32_t processors = 0;
  for (const CoreGroup& g : detect_cpu_topology()) {
    // The popcount of each core mask counts its logical processors; only a nonzero total is
    // checked, since the host's layout is not known.
    for (std::uint64_t core : g.cores) processors += static_cast<std::uint32_t>(std::popcount(core));
  }
  EXPECT_GT(processors, 0u);
}

}  // namespace
}  // namespace quorvalen
