// The device tree the console PCI listing and the drive scan walk: every PCI device and
// every whole disk, each knowing the device above it. Instance ids are PCI addresses
// ("0000:01:00.0") and disk names ("nvme0n1").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/linux/pci_ids.h"

namespace quorvalen {

struct PnpDevice {
  std::optional<std::string> name;
  std::optional<std::string> instance_id;
  std::optional<std::string> parent_id;
  std::optional<std::string> location;  // the device's folder in sysfs
  std::optional<std::uint32_t> link_speed, link_width, max_link_speed, max_link_width;
  std::optional<std::uint32_t> device_type;  // kind code, see pci_device_kind_name
  std::optional<std::uint32_t> spec_version;
  bool is_display = false;
  bool is_bridge = false;  // PCI bridge class: ports never count as a drive's own endpoint
};

// PCI devices by address, then whole disks by name.
std::vector<PnpDevice> list_pnp_devices();
std::vector<PnpDevice> list_pnp_devices(const std::filesystem::path& root, const PciIdNames& names);

// The first device whose instance id equals `instance_id` (ASCII case ignored).
const PnpDevice* find_by_instance(const std::vector<PnpDevice>& devices, const std::string& instance_id);

// The PCIe endpoint at or up to 11 parents above the device: one that reports a current
// link speed and is an endpoint (by kind, or when the kind is unknown, by not being a bridge).
const PnpDevice* find_pnp_device(const std::vector<PnpDevice>& devices, const std::string& instance_id);

// "Endpunkt", "Wurzelport", ... ; "andere Art" beyond the table, "unbekannt" when absent.
std::string pci_device_kind_name(std::optional<std::uint32_t> device_type);

// One link line of the console listing: the label, seven blanks, the link, the kind.
std::string pci_device_line(const std::string& label, const PnpDevice& device);

// The display name of a graphics adapter built from its PCI ID list names.
std::optional<std::string> adapter_display_name(std::uint16_t vendor_id, const PciIdNames& names,
                                                std::uint16_t device_id);

// "NVIDIA", "AMD", "Intel", ... by PCI vendor id.
std::optional<std::string> known_gpu_vendor(std::uint16_t vendor_id);

}  // namespace quorvalen
