// Measured values of a run: one CoreResult per kernel and the thread-scaling curve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

// Every parameter is optional, so one struct holds each kernel's own subset; Scaling uses the same
// type.
struct CoreParams {
  std::optional<std::uint64_t> working_set_kb;
  std::optional<std::uint32_t> simd_bits;
  std::optional<std::uint32_t> threads;
  std::optional<std::string> variant;
  std::optional<std::uint64_t> written_mb;
  std::optional<std::uint64_t> read_mb;
  std::optional<double> segment_s;

  bool operator==(const CoreParams&) const = default;
};

struct CoreResult {
  std::string core;
  std::string unit;
  double median = 0.0;
  double mad_rel = 0.0;
  double range_rel = 0.0;
  std::uint32_t repeats = 0;
  // raw and segments are separate lists, and nothing in the struct ties repeats to the size of
  // raw.
  std::vector<double> raw;
  std::vector<double> segments;
  std::optional<double> score;
  bool stable = false;
  bool pinned = false;
  bool higher_is_better = false;
  CoreParams params;

  bool operator==(const CoreResult&) const = default;
};

struct ScalingPoint {
  std::uint32_t threads = 0;
  double value = 0.0;

  bool operator==(const ScalingPoint&) const = default;
};

// One curve for a single core; the struct keeps the points in the order given and checks neither
// their order nor their thread counts.
struct Scaling {
  std::string core;
  std::string unit;
  std::vector<ScalingPoint> points;
  CoreParams params;

  bool operator==(const Scaling&) const = default;
};

}  // namespace quorvalen
