// Per-kernel scores against the reference table.
#pragma once

#include <vector>

#include "run_record/run.h"
#include "score/reference_data.h"

namespace quorvalen {

// Rewrites every result's score: measured ÷ reference (reference ÷ measured where smaller is
// better), absent where the reference, the unit or the values do not allow one. A run of
// another procedure version keeps its scores untouched.
void score_results(Run& run, const Referenz& reference);

}  // namespace quorvalen
