/*
 * Coarsens a MHz offset and keeps its sign, e.g. -137 gives -100 and 1234 gives 1000.
 */
#include "run_record/finding.h"

#include <algorithm>
#include <cstdlib>

namespace quorvalen {

std::int32_t coarse_offset_mhz(std::int32_t offset_mhz) {
  const std::int64_t magnitude = std::min<std::int64_t>(std::llabs(offset_mhz), 1000) / 50 * 50;
  return static_cast<std::int32_t>(offset_mhz < 0 ? -magnitude : magnitude);
}

}  // namespace quorvalen
