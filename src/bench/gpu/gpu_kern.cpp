/*
 * Builds a GPU kernel at a size that calibration accepts and measures it as throughput.
 * calibrate_and_assemble builds at full size and hands a CardTarget to calibrate; the target's
 * rebuild replaces the shared SizedWork in place. The surviving work, its variant and the chosen
 * per-submit count then go into a GpuKern, whose run repeats timed submissions per segment.
 */
#include "bench/gpu/gpu_kern.h"

#include <chrono>

#include "diagnostics/diagnostics.h"
#include "util/elapsed.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;

class CardTarget : public CalibrationTarget {
 public:
  // Holds references into calibrate_and_assemble's locals, so it is only usable during that call.
  CardTarget(const LaborKarte& card, SizedWork& current, const BuildAtSize& build)
      : card_(card), current_(current), build_(build) {}
  double time_submission(uint32_t count) override { return quorvalen::time_submission(current_.work, card_, count); }
  bool output_is_real() override { return check_kernel_output(current_.work, card_); }
  Status rebuild(uint32_t size) override {
    auto rebuilt = build_(size);
    // On failure current_ keeps the previous build.
    if (!rebuilt.ok()) return fehler(PIPELINE_FAILED_TEXT);
    current_ = std::move(rebuilt.wert());
    return {};
  }

 private:
  const LaborKarte& card_;
  SizedWork& current_;
  const BuildAtSize& build_;
};

}  // namespace

GpuKern::GpuKern(CoreParams params, std::optional<std::string> adjustment, KernelWork work, const LaborKarte& card,
                 const GpuKernelRow& row, double work_per_dispatch, uint32_t per_submit)
    : params_(std::move(params)),
      adjustment_(std::move(adjustment)),
      work_(std::move(work)),
      card_(card),
      row_(row),
      work_per_dispatch_(work_per_dispatch),
      per_submit_(per_submit) {}

std::vector<double> GpuKern::run(Dauer dauer, uint64_t segments) {
  const uint64_t m = segments == 0 ? 1 : segments;
  const Dauer segment = dauer / static_cast<int64_t>(m);
  std::vector<double> values;
  values.reserve(m);
  for (uint64_t s = 0; s < m; ++s) {
    const Clock::time_point start = Clock::now();
    uint64_t submissions = 0;
    // do-while: at least one submission per segment, even when the segment duration is zero.
    do {
      submit_kernel_work(work_, card_, per_submit_);
      ++submissions;
    } while (Clock::now() - start < segment);
    double elapsed = seconds_since(start);
    // E.g. per_submit 4, work_per_dispatch 1e9 and 50 submissions in 0.5 s give 4e11; zero elapsed
    // time gives 0.
    values.push_back(elapsed > 0 ? per_submit_ * work_per_dispatch_ * static_cast<double>(submissions) / elapsed : 0);
  }
  return values;
}

double time_submission(const KernelWork& work, const LaborKarte& card, uint32_t count) {
  const Clock::time_point start = Clock::now();
  submit_kernel_work(work, card, count);
  return seconds_since(start);
}

Ergebnis<KernBox> calibrate_and_assemble(const LaborKarte& card, const GpuKernelRow& row, uint32_t full,
                                         uint32_t minimum, CoreParams params, const BuildAtSize& build) {
  auto first = build(full);
  if (!first.ok()) return fehler(PIPELINE_FAILED_TEXT);
  SizedWork current = std::move(first.wert());
  CardTarget target(card, current, build);
  QV_WERT(Kalibrierung k, calibrate(target, full, minimum));
  for (const CalibrationNote& note : k.notes)
    note_calibration(card.suffix_number, row.name, note.seconds, note.per_submit, note.capped);
  // Read after calibration because a rebuild may have changed the variant.
  params.variant = variant_with_backend(current.variant, card.backend);
  // GpuKern keeps card and row by reference, so both must outlive it.
  return KernBox(std::make_unique<GpuKern>(std::move(params), std::move(k.adjustment), std::move(current.work), card,
                                           row, current.work_per_dispatch, k.per_submit));
}

}  // namespace quorvalen
