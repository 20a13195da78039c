// Findings, the overclock summary and the run's fingerprints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/value.h"

namespace quorvalen {

struct Finding {
  std::string code;
  std::string severity;
  // Named values for the display templates; an object keeps its keys in byte order.
  JsonValue params = JsonValue::object();

  bool operator==(const Finding&) const = default;
};

struct OverclockPart {
  std::optional<std::uint32_t> spec_mhz;
  std::optional<std::uint32_t> observed_mhz;
  double tolerance_percent = 0.0;
  bool over_spec = false;
  // Exact value; every written form coarsens it (see coarse_offset_mhz).
  std::optional<std::int32_t> offset_mhz;

  bool operator==(const OverclockPart&) const = default;
};

struct Overclock {
  std::optional<OverclockPart> cpu;
  std::optional<OverclockPart> gpu;
  std::optional<OverclockPart> memory;

  bool operator==(const Overclock&) const = default;
};

struct Integrity {
  std::optional<std::string> workload_hash;
  std::optional<std::string> build_signature;
  std::optional<std::string> scene_hash;

  bool operator==(const Integrity&) const = default;
};

// The offset as written: capped at +-1000 and cut toward zero to a multiple of 50.
std::int32_t coarse_offset_mhz(std::int32_t offset_mhz);

}  // namespace quorvalen
