// The flags a run carries ("vm", "power_limited_env", "link_readout_unreliable", "partial"):
// each at most once, in the order first added.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_record/run.h"

namespace quorvalen {

void add_run_flag(Run& run, std::string_view flag);

bool has_partial_flag(const std::vector<std::string>& flags);

}  // namespace quorvalen
