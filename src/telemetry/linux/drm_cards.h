// Graphics cards as the kernel's DRM layer lists them (/sys/class/drm/cardN).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

inline constexpr const char* DRM_SYSFS_ROOT = "/sys/class/drm";
inline constexpr const char* MODULE_SYSFS_ROOT = "/sys/module";

struct DrmCard {
  int32_t card = -1;       // N of cardN
  std::string device_dir;  // <drm root>/cardN/device
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  std::string driver;       // name of the bound kernel driver, empty when none
  std::string pci_address;  // e.g. "0000:03:00.0", empty when not a PCI device
  int32_t bus = 0, device = 0, function = 0;
  std::string product_name;  // device/product_name where the driver offers it
};

// Every cardN folder (connectors such as card0-DP-1 are skipped), by card number.
std::vector<DrmCard> list_drm_cards(const std::string& drm_root = DRM_SYSFS_ROOT);

bool kernel_module_loaded(const std::string& module, const std::string& module_root = MODULE_SYSFS_ROOT);

// The hwmon folder of a device (<device>/hwmon/hwmonN), or nothing.
std::optional<std::string> device_hwmon_dir(const std::string& device_dir);

}  // namespace quorvalen
