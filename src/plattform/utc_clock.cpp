#include "plattform/utc_clock.h"

#include <time.h>

namespace quorvalen {

std::int64_t utc_now_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);  // tv_nsec is never negative: already floored
}

}  // namespace quorvalen
