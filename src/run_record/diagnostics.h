// Technical notes of a run that belong to no single result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

struct LimitBelow {
  std::string name;
  std::uint64_t value = 0;
  std::uint64_t expected = 0;

  bool operator==(const LimitBelow&) const = default;
};

struct Calibration {
  std::string core;
  std::uint32_t dispatch_ms = 0;
  std::uint32_t per_submit = 0;
  std::string capped;

  bool operator==(const Calibration&) const = default;
};

struct GpuDiagnostics {
  std::uint32_t index = 0;
  std::optional<std::string> shader_model;
  std::optional<std::string> missing;
  // Trimming clears the limits on every card at once as its first stage; calibration goes second.
  std::vector<LimitBelow> limits;
  std::vector<Calibration> calibration;

  bool operator==(const GpuDiagnostics&) const = default;
};

struct DroppedCore {
  std::string core;
  // Trimming empties every reason before it removes whole entries from the end.
  std::string reason;

  bool operator==(const DroppedCore&) const = default;
};

struct ChainTrace {
  std::uint32_t index = 0;
  std::string vendor;
  // Trimming halves the longest text over four characters, again and again, with a marker appended
  // each time.
  std::string chains;

  bool operator==(const ChainTrace&) const = default;
};

struct Diagnostics {
  std::optional<std::string> backend;
  std::vector<GpuDiagnostics> gpu;
  std::vector<std::string> gpu_failed;
  std::vector<DroppedCore> dropped;
  std::vector<ChainTrace> telemetry;
  // Set from the removal labels and counted in the budget itself; reset when nothing was removed.
  std::optional<std::string> shortened;

  bool operator==(const Diagnostics&) const = default;
};

}  // namespace quorvalen
