// Thresholds shared by several findings rules.
#pragma once

namespace quorvalen {

// A result that fell off by this many percent or more during its measurement dropped.
inline constexpr double DROP_MIN_PERCENT = 8.0;

// A device within this many degrees of its warning or throttle threshold counts as hot.
inline constexpr int HOT_MARGIN_C = 5;

}  // namespace quorvalen
