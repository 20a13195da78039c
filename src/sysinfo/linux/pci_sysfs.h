// PCI devices as /sys/bus/pci/devices lists them: ids, class, driver, PCIe link values,
// the device kind from the PCIe capability and the device above each one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalen {

struct PciDevice {
  std::string address;                        // "0000:01:00.0"
  std::optional<std::string> parent_address;  // the bridge above; absent on a root bus
  std::filesystem::path sysfs_path;           // resolved folder below <root>/sys/devices
  std::uint16_t vendor_id = 0;
  std::uint16_t device_id = 0;
  std::optional<std::uint8_t> revision;
  std::uint32_t class_code = 0;  // base class, subclass, interface
  std::optional<std::string> driver;
  std::optional<std::uint32_t> link_speed, link_width, max_link_speed, max_link_width;
  // The kind codes of the console PCI listing (2 endpoint, 8 root port, ...); absent when the
  // configuration space cannot be read far enough (it needs root beyond the first 64 bytes).
  std::optional<std::uint32_t> device_type;
  std::optional<std::uint32_t> spec_version;

  bool is_display() const { return (class_code >> 16) == 0x03; }
  bool is_bridge() const { return (class_code >> 16) == 0x06; }
};

// Sorted by address; empty when the folder cannot be read.
std::vector<PciDevice> read_pci_devices(const std::filesystem::path& root);

// "16.0 GT/s PCIe" gives 4: the speed code equals the PCIe generation.
std::optional<std::uint32_t> link_speed_code(std::string_view text);

// The kind code and capability version from configuration-space bytes.
struct PciKind {
  std::optional<std::uint32_t> device_type;
  std::optional<std::uint32_t> spec_version;
};
PciKind pci_kind_from_config(std::string_view config);

// Whether a folder name has the form of a PCI address ("0000:00:1c.4").
bool is_pci_address(std::string_view name);

}  // namespace quorvalen
