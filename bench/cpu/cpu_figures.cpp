// Measures the single-thread CPU kernels with the full procedure on one bound core and prints
// "#cpu\t<processor>" (the core measured on; -1 unbound), then one line per kernel: core, median,
// unit, mad_rel, range_rel, stable, working set in KiB.
// Used by compare-cpu.sh; not a test.
//
//   quorvalen_cpu_figures [--dump-compress-input FILE] [kernel ...]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cpu/compress_input.h"
#include "bench/cpu/cpu_kernels.h"
#include "bench/runner.h"
#include "plattform/affinity.h"

using namespace quorvalen;

int main(int argc, char** argv) {
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dump-compress-input" && i + 1 < argc) {
      auto input = make_compress_input();
      std::ofstream(argv[++i], std::ios::binary)
          .write(reinterpret_cast<const char*>(input.get()), COMPRESS_INPUT_BYTES);
      continue;
    }
    wanted.push_back(arg);
  }
  const CpuTopology topology = narrow_cpu_topology(detect_cpu_topology(), allowed_processors());
  std::optional<AffinityGuard> pin =
      topology.empty() ? std::nullopt : bind_current_thread(topology.front().group, topology.front().lead_processor);
  const int cpu =
      pin ? static_cast<int>(topology.front().group) * 64 + static_cast<int>(topology.front().lead_processor) : -1;
  std::printf("#cpu\t%d\n", cpu);
  for (const CpuKernelRow& row : CPU_KERNELS) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), row.name) == wanted.end()) continue;
    KernBox kern = row.single_thread(topology);
    if (!kern) {
      std::printf("%s_1t\t-\t-\t-\t-\t-\t-\n", std::string(row.name).c_str());
      continue;
    }
    CoreResult r = run_kernel(*kern, "1t", Geruest{}, pin.has_value());
    std::printf("%s\t%.6g\t%s\t%.4f\t%.4f\t%s\t%llu\n", r.core.c_str(), r.median, r.unit.c_str(), r.mad_rel,
                r.range_rel, r.stable ? "stabil" : "unstabil",
                static_cast<unsigned long long>(r.params.working_set_kb.value_or(0)));
    std::fflush(stdout);
  }
  return 0;
}
