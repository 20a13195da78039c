/*
 * Turns Unix seconds into ISO 8601 UTC text. It splits the seconds into days and seconds of the
 * day, then converts the days to a civil date by integer arithmetic. start_time_text and
 * started_at_now round a run's start down to the minute.
 */
#include "util/time_text.h"

#include <cstdio>

#include "plattform/utc_clock.h"

namespace quorvalen {
namespace {

// Integer division rounded towards minus infinity, so times before 1970 count back.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // For example, floor_div(-1, 86400) is -1, not 0, so second -1 becomes 23:59:59 on 1969-12-31.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::string format_utc_time(std::int64_t unix_seconds) {
  const std::int64_t days = floor_div(unix_seconds, 86'400);
  const std::int64_t second_of_day = unix_seconds - days * 86'400;

  // Days to civil date, counting eras of 400 years from 0000-03-01.
  const std::int64_t z = days + 719'468;
  // 146097 days make one 400-year Gregorian cycle. doe is the day within that cycle and yoe the
  // year within it (0 to 399).
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  // Removes the leap days counted so far (one every 4 years, except every 100th year, but again
  // every 400th) before dividing by 365.
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years start in March here so that the leap day falls last; mp 0 is March. Traced for Unix time
  // 0: doe 135080, yoe 369, doy 306, mp 10, day 1, month 1, year 1970.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year, because the counted year starts in March.
  const std::int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);

  char text[160];  // room for any int64 in every field
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(second_of_day / 3'600), static_cast<long long>(second_of_day % 3'600 / 60),
                static_cast<long long>(second_of_day % 60));
  return text;
}

std::string start_time_text(std::int64_t unix_seconds) {
  if (unix_seconds < 0) return format_utc_time(0);
  // For example, 125 becomes 120, which gives 1970-01-01T00:02:00Z.
  return format_utc_time(unix_seconds / 60 * 60);
}

std::string started_at_now() { return start_time_text(utc_now_seconds()); }

}  // namespace quorvalen
