// The fingerprint of the measuring procedure: a fixed text naming the procedure's parameters, the
// priority class in force and every part's workload constants, hashed with FNV-1a 64.
#pragma once

#include <cstdint>
#include <string>

#include "run_record/run.h"

namespace quorvalen {

// The description for a recorded priority class code (0 = none recorded, read as high).
std::string procedure_description(uint8_t priority_code);

uint64_t fnv1a_64(const std::string& text);

// Sets integrity.workload_hash to 16 lower-case hex digits of the description's hash for the
// class the priority guard recorded. Every benchmark part calls it first.
void record_workload_hash(Run& run);

}  // namespace quorvalen
