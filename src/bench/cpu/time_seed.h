// The clock-derived seed of the CPU kernels: nanoseconds since 1970 plus 1 (always odd),
// read afresh on every call.
#pragma once

#include <cstdint>

namespace quorvalen {

uint64_t time_seed();

// The seed for a wall-clock reading in nanoseconds since 1970; a reading before 1970 gives a
// fixed nonzero fallback.
uint64_t time_seed_from_unix_ns(int64_t unix_ns);

}  // namespace quorvalen
