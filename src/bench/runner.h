// The one measuring procedure: warm-up, counted repetitions, extra repetitions while the
// repetitions disagree, and the summary into a CoreResult.
#pragma once

#include <string>

#include "bench/geruest.h"
#include "bench/kern.h"
#include "run_record/results.h"

namespace quorvalen {

// Runs on the calling thread and cannot fail; the kernel stays with the caller.
// core = kern.name() + "_" + suffix; pinned is the caller's statement that the measuring thread
// was bound to one logical processor.
CoreResult run_kernel(Kern& kern, const std::string& suffix, const Geruest& geruest, bool pinned);

}  // namespace quorvalen
