// Facts of a physical disk that the verdicts of a drive read: its byte counters, its current
// temperature and its PCIe link.
#pragma once

#include <cstdint>
#include <optional>

#include "run_record/hardware.h"

namespace quorvalen {

struct DiskCounters {
  std::int64_t bytes_read = 0;
  std::int64_t bytes_written = 0;
};

std::optional<DiskCounters> read_disk_counters(std::uint32_t device_number);
std::optional<std::int32_t> current_drive_temperature(std::uint32_t device_number);
// Current and maximum generation and width; read_under_load false.
std::optional<PcieLink> read_drive_link(std::uint32_t device_number);

}  // namespace quorvalen
