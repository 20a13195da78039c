// Queries on one drive by its number (its place in the sorted /sys/block list, as
// `Storage::device_number` holds it), for the storage part's readings around a measurement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sysinfo/linux/block_sysfs.h"
#include "sysinfo/pnp_devices.h"

namespace quorvalen {

// "nvme0n1" for the drive's number, or nothing when no such disk exists.
std::optional<std::string> block_device_name(std::uint32_t device_number, const std::filesystem::path& root = "/");

// The drive's own temperature sensor, read now; nothing when it has none or reads 0.
std::optional<DriveTemperature> read_drive_temperature(std::uint32_t device_number,
                                                       const std::filesystem::path& root = "/");

// The PCIe endpoint above the drive (its NVMe controller) with its link values read now.
std::optional<PnpDevice> drive_pcie_endpoint(std::uint32_t device_number, const std::filesystem::path& root = "/");

}  // namespace quorvalen
