// Device codes: the texts by which results, cards and drives are matched and by which
// findings are withdrawn. They are never shown.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run_record/hardware.h"

namespace quorvalen {

// "cpu", "gpu", "gpu_g1", "ssd", "ssd_d2", ... of a result name.
std::string device_of_metric(const std::string& core);

// The code of the card at `position`, or the empty text when the card has none (it then
// matches no result).
std::string gpu_device_code(const std::vector<Gpu>& cards, std::size_t position);

// "ssd" for the system drive, "ssd_d" and the position otherwise.
std::string drive_code(std::size_t position, bool is_system);

}  // namespace quorvalen
