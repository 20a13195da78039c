// The findings engine: derives the plausibility findings of a finished run from the run alone.
#pragma once

#include <cstddef>
#include <vector>

#include "run_record/run.h"

namespace quorvalen {

// No run carries more findings than this.
inline constexpr std::size_t MAX_FINDINGS = 6;

// The findings of the run, ranked; "all_within_expectation" alone when nothing was found in a
// run with results. The same run always gives the same list.
std::vector<Finding> ableiten(const Run& run);

}  // namespace quorvalen
