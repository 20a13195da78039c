// A GPU kernel, built and calibrated on one card, measured through the Kern interface: it
// submits batches of dispatches, waits for each and divides the counted work by the time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bench/gpu/calibration.h"
#include "bench/gpu/kernel_work.h"
#include "bench/gpu/labor_karte.h"
#include "bench/kern.h"

namespace quorvalen {

struct GpuKernelRow;
using GpuKernelFactory = Ergebnis<KernBox> (*)(const LaborKarte& card, const GpuKernelRow& row);

struct GpuKernelRow {
  std::string_view name;
  std::string_view variant;
  std::string_view unit;
  GpuKernelFactory factory;
};

class GpuKern : public Kern {
 public:
  GpuKern(CoreParams params, std::optional<std::string> adjustment, KernelWork work, const LaborKarte& card,
          const GpuKernelRow& row, double work_per_dispatch, uint32_t per_submit);

  std::string_view name() const override { return row_.name; }
  std::string_view unit() const override { return row_.unit; }
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override { return params_; }
  std::optional<double> mad_max() const override { return 0.08; }
  std::optional<double> range_max() const override { return 0.2; }
  std::optional<std::string> adjustment() const override { return adjustment_; }

 private:
  CoreParams params_;
  std::optional<std::string> adjustment_;
  KernelWork work_;
  const LaborKarte& card_;
  const GpuKernelRow& row_;
  double work_per_dispatch_;
  uint32_t per_submit_;
};

// One build of a kernel at a size: its work, the amount one dispatch counts and its variant.
struct SizedWork {
  KernelWork work;
  double work_per_dispatch = 0;
  std::optional<std::string> variant;
};
using BuildAtSize = std::function<Ergebnis<SizedWork>(uint32_t size)>;

inline constexpr const char* PIPELINE_FAILED_TEXT = "die Pipeline liess sich auf dieser Karte nicht bauen";

// The frame every GPU kernel factory ends with: build at full size, calibrate (rebuilding
// smaller when a dispatch is too long), note the calibration for the card, and assemble the
// GpuKern with `params` (threads, working set) and the final variant plus "@backend".
Ergebnis<KernBox> calibrate_and_assemble(const LaborKarte& card, const GpuKernelRow& row, uint32_t full,
                                         uint32_t minimum, CoreParams params, const BuildAtSize& build);

// Seconds of one submission of `count` units of the work on the card, waited for.
double time_submission(const KernelWork& work, const LaborKarte& card, uint32_t count);

}  // namespace quorvalen
