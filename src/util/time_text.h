// UTC time texts of the records: "YYYY-MM-DDThh:mm:ssZ".
#pragma once

#include <cstdint>
#include <string>

namespace quorvalen {

// Proleptic Gregorian, UTC, no leap seconds; the year has at least four digits.
std::string format_utc_time(std::int64_t unix_seconds);

// The start time of a run: cut down to the whole minute; a clock before 1970 gives 1970.
std::string start_time_text(std::int64_t unix_seconds);

// start_time_text of the current wall-clock time.
std::string started_at_now();

}  // namespace quorvalen
