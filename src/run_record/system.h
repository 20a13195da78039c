// Host facts of a run that are not part of the hardware inventory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

// One core on which the single-thread CPU kernels were measured.
struct BenchCore {
  std::uint32_t index = 0;
  std::optional<std::uint32_t> cppc_rank;
  std::string group;
  std::optional<std::uint64_t> l3_kb;

  bool operator==(const BenchCore&) const = default;
};

// Default-constructed, a System holds exactly the values of a new run record.
struct System {
  std::string os;
  bool vm = false;
  std::optional<std::string> power_source;
  std::optional<std::string> power_plan;
  std::string form_factor = "unknown";
  // The one GPU backend this platform has; the GPU part confirms it when it finds a card.
  std::string gpu_backend = "vulkan";
  std::optional<std::string> gpu_compiler;
  std::vector<BenchCore> bench_cores;
  std::optional<double> background_load;

  bool operator==(const System&) const = default;
};

// The short copy of System that the crash guard and fault reports carry.
struct SystemKurz {
  std::string os;
  bool vm = false;
  std::optional<std::string> power_source;
  std::optional<std::string> power_plan;
  std::string form_factor;
  std::string gpu_backend;

  bool operator==(const SystemKurz&) const = default;
};

System default_system();
SystemKurz system_kurz_from_system(const System& system);

}  // namespace quorvalen
