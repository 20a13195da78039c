/*
 * Runs branch_walk over successive 16 KiB windows of the kernel's data, each batch counting its
 * 16,384 bytes as operations.
 */
#include "bench/cpu/branch.h"

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/branch_walk.h"

namespace quorvalen {

std::vector<double> BranchKern::run(Dauer dauer, uint64_t segments) {
  return run_batch_segments(dauer, segments, [this] {
    uint64_t start = position_;
    // A window that would run past the 8 MiB end restarts at 0, so a position from set_position
    // that is not a window multiple wraps early; the last of the 512 aligned windows still fits
    // exactly.
    if (position_ + BRANCH_WINDOW_BYTES > BRANCH_DATA_BYTES) {
      start = 0;
      position_ = BRANCH_WINDOW_BYTES;
    } else {
      position_ += BRANCH_WINDOW_BYTES;
    }
    hash_ = branch_walk(hash_, {data_.get() + start, BRANCH_WINDOW_BYTES});
    return static_cast<double>(BRANCH_WINDOW_BYTES);
  });
}

CoreParams BranchKern::params() const {
  CoreParams p;
  p.threads = 1;
  p.working_set_kb = BRANCH_DATA_BYTES / 1024;
  p.variant = "dispatch8";
  return p;
}

KernBox new_branch_kernel() {
  auto data = make_branch_data();
  if (!data) return nullptr;
  return std::make_unique<BranchKern>(std::move(data));
}

}  // namespace quorvalen
