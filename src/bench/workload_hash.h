// The fingerprint of the measuring procedure: a fixed text naming the procedure's parameters, the
// priority class in force and every part's workload constants, hashed with FNV-1a 64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_record/run.h"

namespace quorvalen {

// The description for a recorded priority class code (0 = none recorded, read as high).
std::string procedure_description(uint8_t priority_code);

inline constexpr uint64_t FNV1A_64_OFFSET = 0xcbf29ce484222325ULL;

// FNV-1a 64 over the bytes, continuing from `hash` (the offset basis for a fresh hash).
uint64_t fnv1a_64(std::string_view bytes, uint64_t hash = FNV1A_64_OFFSET);

// Sets integrity.workload_hash to 16 lower-case hex digits of the description's hash for the
// class the priority guard recorded. Every benchmark part calls it first.
void record_workload_hash(Run& run);

}  // namespace quorvalen
