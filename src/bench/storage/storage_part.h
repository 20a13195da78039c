// The storage part of a measuring run: which drives are measured, the removal of an aborted
// run's leftovers, and each chosen drive measured in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/geruest.h"
#include "run_record/run.h"

namespace quorvalen {

void run_storage_part(Run& run, const Geruest& geruest, bool all_drives,
                      const std::function<void(const std::string&)>& line);

// Indices into hardware.storage in measuring order: the system drive first, fixed before
// removable, one volume per physical disk.
std::vector<std::size_t> select_test_drives(const Run& run, bool all_drives);

}  // namespace quorvalen
