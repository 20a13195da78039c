// The event trail: the newest log lines of the current run with their times, kept for fault
// reports and forwarded to the crash guard. record_log_line feeds it once reset_log_ring
// has run; before that, lines are neither kept nor sent.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fehlerbericht/fehlerbericht.h"

namespace quorvalen {

inline constexpr std::size_t HERGANG_CAPACITY = 5'000;

// Empties the trail, restarts its clock and plugs it into record_log_line.
void reset_log_ring();

// A copy of the trail, oldest first (empty before the first reset).
std::vector<HergangZeile> hergang_snapshot();

// Seconds rounded to one decimal, halves away from zero.
double trail_seconds(double elapsed);

}  // namespace quorvalen
