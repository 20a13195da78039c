// Limits and timing that every storage kernel shares.
#pragma once

#include <chrono>

#include "bench/kern.h"
#include "bench/storage/measure_window.h"

namespace quorvalen {

// The bounds 0.08 and 0.15 and the 300 ms pause also appear in the workload description text, so
// changing them here means changing that text as well.
class StorageKern : public Kern {
 public:
  std::optional<double> mad_max() const override { return 0.08; }
  std::optional<double> range_max() const override { return 0.15; }
  std::optional<double> segment_s(Dauer dauer, uint64_t segments) const override {
    return storage_segment_s(dauer, segments);
  }
  Dauer pause() const override { return std::chrono::milliseconds(300); }
};

}  // namespace quorvalen
