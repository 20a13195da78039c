// Time passed on the monotonic clock, the clock every measurement and timeout reads.
#pragma once

#include <chrono>

namespace quorvalen {

// Seconds since `start` as whole seconds plus nanoseconds / 1e9; 0 for a start not yet reached.
double seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace quorvalen
