/*
 * Reads the sysfs stat counters, the current temperature and the PCIe link of the disk behind a
 * device number. Each result is an optional that stays empty when the device or the value cannot
 * be found.
 */
#include "bench/storage/drive_facts.h"

#include <fstream>

#include "sysinfo/drive_queries.h"

namespace quorvalen {
namespace {
constexpr std::int64_t SECTOR_BYTES = 512;  // /sys/block/*/stat counts 512-byte sectors
}  // namespace

std::optional<DiskCounters> read_disk_counters(std::uint32_t device_number) {
  std::optional<std::string> name = block_device_name(device_number);
  if (!name) return std::nullopt;
  // A missing file makes the first extraction fail, which returns nullopt.
  std::ifstream stat("/sys/block/" + *name + "/stat");
  std::int64_t fields[7];
  for (std::int64_t& field : fields) {
    if (!(stat >> field)) return std::nullopt;
  }
  // Fields: reads, merged, sectors read, ms, writes, merged, sectors written.
  if (fields[2] < 0 || fields[6] < 0) return std::nullopt;
  // Sector counts become bytes: 2000 sectors read gives 1,024,000 bytes.
  return DiskCounters{fields[2] * SECTOR_BYTES, fields[6] * SECTOR_BYTES};
}

// Only the current reading is passed on; any other fields of the temperature record are dropped.
std::optional<std::int32_t> current_drive_temperature(std::uint32_t device_number) {
  std::optional<DriveTemperature> temperature = read_drive_temperature(device_number);
  if (!temperature) return std::nullopt;
  return temperature->current;
}

std::optional<PcieLink> read_drive_link(std::uint32_t device_number) {
  std::optional<PnpDevice> endpoint = drive_pcie_endpoint(device_number);
  // Empty only when both speed and width are unknown; a link with just one of them is still
  // returned.
  if (!endpoint || (!endpoint->link_speed && !endpoint->link_width)) return std::nullopt;
  PcieLink link;
  link.gen = endpoint->link_speed;
  link.width = endpoint->link_width;
  link.max_gen = endpoint->max_link_speed;
  link.max_width = endpoint->max_link_width;
  return link;
}

}  // namespace quorvalen
