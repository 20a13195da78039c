/*
 * Maps a drive number to its /sys/block name through list_block_disks, then reads that disk's
 * current temperature or its PCIe endpoint fresh from under root. Each call rebuilds the list, so
 * a number keeps meaning the same disk only while the set of disks stays unchanged.
 */
#include "sysinfo/drive_queries.h"

#include <vector>

namespace quorvalen {

std::optional<std::string> block_device_name(std::uint32_t device_number, const std::filesystem::path& root) {
  const std::vector<std::string> disks = list_block_disks(root);
  // A number past the end of the list, for example 3 when there are three disks, yields nothing.
  if (device_number >= disks.size()) return std::nullopt;
  return disks[device_number];
}

std::optional<DriveTemperature> read_drive_temperature(std::uint32_t device_number, const std::filesystem::path& root) {
  auto name = block_device_name(device_number, root);
  if (!name) return std::nullopt;
  auto disk = read_block_disk(root, *name);
  if (!disk) return std::nullopt;
  return disk->temperature;
}

std::optional<PnpDevice> drive_pcie_endpoint(std::uint32_t device_number, const std::filesystem::path& root) {
  auto name = block_device_name(device_number, root);
  if (!name) return std::nullopt;
  // Names are not needed to find the endpoint; an empty list saves reading pci.ids.
  const std::vector<PnpDevice> devices = list_pnp_devices(root, PciIdNames());
  const PnpDevice* endpoint = find_pnp_device(devices, *name);
  if (endpoint == nullptr) return std::nullopt;
  return *endpoint;
}

}  // namespace quorvalen
