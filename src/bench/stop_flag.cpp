/*
 * Defines the shared stop flag, which starts cleared.
 */
#include "bench/stop_flag.h"

namespace quorvalen {

std::atomic<bool> STOP_REQUESTED{false};

}  // namespace quorvalen
