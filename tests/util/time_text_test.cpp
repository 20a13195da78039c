/*
 * Checks format_utc_time across calendar edges, and start_time_text, which rounds a time down to
 * its whole minute and clamps it to the epoch.
 */
#include "util/time_text.h"

#include <gtest/gtest.h>

#include <regex>

namespace quorvalen {
namespace {

TEST(FormatUtcTime, CalendarEdges) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // Negative seconds count back from the epoch; 951,782,400 is 11,016 whole days, landing on 29
  // February because 2000 is a leap year.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-86'400, "1969-12-31T00:00:00Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {4'107'542'399, "2100-02-28T23:59:59Z"},
      {4'107'542'400, "2100-03-01T00:00:00Z"},  // 2100 is no leap year
      {1'703'980'799, "2023-12-30T23:59:59Z"},
      {-62'135'596'800, "0001-01-01T00:00:00Z"},  // four digits with leading zeros
      {253'402'300'800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_utc_time(c.seconds), c.text) << c.seconds;
}

TEST(StartTimeText, CutsToTheWholeMinuteAndNeverBefore1970) {
  // 1,700,000,040 is a multiple of 60, so adding 59 stays in its minute and adding 60 reaches the
  // next.
  const std::int64_t at_12_34 = 1'700'000'040;  // 2023-11-14T22:14:00Z
  EXPECT_EQ(start_time_text(at_12_34 + 59), "2023-11-14T22:14:00Z");
  EXPECT_EQ(start_time_text(at_12_34 + 60), "2023-11-14T22:15:00Z");
  // Any negative time gives the epoch itself, never a date in 1969.
  EXPECT_EQ(start_time_text(-30), "1970-01-01T00:00:00Z");
  EXPECT_EQ(start_time_text(-1'000'000), "1970-01-01T00:00:00Z");
}

TEST(StartTimeText, NowHasZeroSeconds) {
  // Only the shape can be checked, since the current time varies; the seconds field must read 00.
  EXPECT_TRUE(std::regex_match(started_at_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:00Z)")));
}

}  // namespace
}  // namespace quorvalen
