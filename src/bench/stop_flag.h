// The process-wide stop flag: set by the window's Stop action, read by the benchmark parts
// between kernels.
#pragma once

#include <atomic>

namespace quorvalen {

extern std::atomic<bool> STOP_REQUESTED;

}  // namespace quorvalen
