/*
 * Computes the storage lead-in, a quarter of the duration capped at 70 ms (1 s gives 70 ms, 200 ms
 * gives 50 ms), and the variant labels.
 */
#include <algorithm>
#include <string>

#include "bench/storage/io_workers.h"
#include "bench/storage/storage_kernels.h"

namespace quorvalen {

Dauer storage_lead_in(Dauer dauer) { return std::min<Dauer>(dauer / 4, std::chrono::milliseconds(70)); }

std::string storage_variant(std::string_view mode, std::uint64_t file_size) {
  if (file_size == TEST_FILE_1G) return std::string(mode);
  return std::string(mode) + "_" + std::to_string(file_size / MIB) + "m";
}

}  // namespace quorvalen
