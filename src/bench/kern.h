// The measurement kernel interface: every CPU, GPU and storage kernel is an owned object behind
// it, measured by run_kernel. Operations 5 to 14 have defaults that most kernels keep.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/geruest.h"
#include "run_record/results.h"

namespace quorvalen {

// The request queue of the last run of an overlapped storage kernel.
struct QueueStats {
  uint64_t depth = 0;
  uint64_t submitted = 0;
  uint64_t completed_in_call = 0;
  double mean_outstanding = 0;
  double submit_us = 0;  // mean time of one submitting call
};

class Kern {
 public:
  virtual ~Kern() = default;

  // Base name such as "cpu_int_scalar", "gpu_fp32", "ssd_seq".
  virtual std::string_view name() const = 0;
  // "ops_s", "flops_s", "bytes_s", "ns", "iops" or "px_s".
  virtual std::string_view unit() const = 0;
  // One value per segment, in the unit of unit().
  virtual std::vector<double> run(Dauer dauer, uint64_t segments) = 0;
  // A fresh description of the workload.
  virtual CoreParams params() const = 0;

  virtual bool higher_is_better() const { return true; }
  // The kernel's own limits; absent: the Geruest's.
  virtual std::optional<double> mad_max() const { return std::nullopt; }
  virtual std::optional<double> range_max() const { return std::nullopt; }
  // Cap on the repetition and warm-up length.
  virtual std::optional<Dauer> dauer_max() const { return std::nullopt; }
  // Seconds one segment covers; absent for 0 segments.
  virtual std::optional<double> segment_s(Dauer dauer, uint64_t segments) const {
    if (segments == 0) return std::nullopt;
    return dauer_in_sekunden(dauer) / static_cast<double>(segments);
  }
  // Requests the device rejected during the last run.
  virtual uint64_t rejected_accesses() const { return 0; }
  // Wait before each repetition.
  virtual Dauer pause() const { return Dauer::zero(); }
  // How the kernel adapted its work to the device.
  virtual std::optional<std::string> adjustment() const { return std::nullopt; }
  virtual std::optional<QueueStats> queue_stats() const { return std::nullopt; }
  // Whole repetitions run and discarded before the counted ones.
  virtual uint64_t warmup_repeats() const { return 0; }
};

using KernBox = std::unique_ptr<Kern>;

}  // namespace quorvalen
