// The wall clock (CLOCK_REALTIME) for time texts; measuring uses std::chrono::steady_clock.
#pragma once

#include <cstdint>

namespace quorvalen {

// Whole UNIX seconds now, rounded down (negative before 1970).
std::int64_t utc_now_seconds();

}  // namespace quorvalen
