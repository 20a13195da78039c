// Leftovers of a measuring run that was killed: storage test folders and write probes.
#pragma once

#include <cstdint>
#include <vector>

#include "run_record/hardware.h"

namespace quorvalen {

// Removes other processes' stale test folders and probes on the detected drives and in the
// private temporary folder. Returns how many items went; every failure is dropped.
std::uint64_t sweep_leftover_files(const std::vector<Storage>& drives);

}  // namespace quorvalen
