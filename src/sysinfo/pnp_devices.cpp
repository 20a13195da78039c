/*
 * Builds one flat device list from PCI devices and block disks, linking each entry to its parent
 * by instance id, and formats PCIe link lines for it. PCI names come from the pci.ids lists, with
 * display adapters shortened to vendor and model name. Each disk takes its model as name and the
 * nearest PCI folder above it as parent. find_pnp_device starts at any instance and climbs parent
 * ids until it reaches an endpoint with link data, which ties a disk to its controller's link.
 * pci_device_line then renders that device's link using pci_device_kind_name.
 */
#include "sysinfo/pnp_devices.h"

#include <algorithm>
#include <cstdio>

#include "sysinfo/linux/block_sysfs.h"
#include "sysinfo/linux/pci_sysfs.h"
#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool starts_with_ignoring_ascii_case(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Lower-case and zero-padded to four digits; a uint16 never needs more, so five bytes hold it with
// the terminator.
std::string hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// Tries, in order, the adapter name for display controllers, the pci.ids device name, the vendor
// name followed by the bracketed ids, and the ids alone, for example "[1af4:1041]".
std::string pci_node_name(const PciDevice& d, const PciIdNames& names) {
  if (d.is_display()) {
    if (auto name = adapter_display_name(d.vendor_id, names, d.device_id)) return *name;
  }
  if (auto device = names.device(d.vendor_id, d.device_id)) return *device;
  const std::string ids = "[" + hex4(d.vendor_id) + ":" + hex4(d.device_id) + "]";
  if (auto vendor = names.vendor(d.vendor_id)) return *vendor + " " + ids;
  return ids;
}

// The nearest PCI device above a sysfs folder.
std::optional<std::string> nearest_pci_ancestor(const std::filesystem::path& path) {
  // Starts above the folder itself, so a PCI device is never its own ancestor, and stops at the
  // filesystem root.
  for (auto p = path.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    const std::string name = p.filename().string();
    if (is_pci_address(name)) return name;
  }
  return std::nullopt;
}

// Only devices with a current link speed can be endpoints, so disks never qualify and the search
// climbs past them.
bool is_endpoint(const PnpDevice& d) {
  if (!d.link_speed) return false;
  // Codes 2, 3 and 4 are endpoint, legacy endpoint and root-complex integrated endpoint; without a
  // kind code, any non-bridge PCI device with link data counts.
  if (d.device_type) return *d.device_type == 2 || *d.device_type == 3 || *d.device_type == 4;
  return !d.is_bridge && d.instance_id && is_pci_address(*d.instance_id);
}

}  // namespace

// Short vendor names that take the place of the longer pci.ids vendor names in adapter names; any
// other vendor falls back to pci.ids.
std::optional<std::string> known_gpu_vendor(std::uint16_t vendor_id) {
  switch (vendor_id) {
    case 0x1002:
    case 0x1022: return "AMD";
    case 0x10DE: return "NVIDIA";
    case 0x1414: return "Microsoft";
    case 0x15AD: return "VMware";
    case 0x1AB8: return "Parallels";
    case 0x1AF4:
    case 0x1B36: return "Red Hat";
    case 0x8086: return "Intel";
    case 0x80EE: return "Oracle";
    default: return std::nullopt;
  }
}

std::optional<std::string> adapter_display_name(std::uint16_t vendor_id, const PciIdNames& names,
                                                std::uint16_t device_id) {
  auto device = names.device(vendor_id, device_id);
  if (!device) return std::nullopt;
  // "AD102 [GeForce RTX 4090]": the bracket holds the marketing name.
  std::string model = *device;
  // The last bracket pair is used, and only when it holds at least one character; otherwise the
  // whole device name is the model.
  std::size_t open = model.rfind('[');
  std::size_t close = model.rfind(']');
  if (open != std::string::npos && close != std::string::npos && close > open + 1) {
    model = model.substr(open + 1, close - open - 1);
  }
  std::optional<std::string> vendor = known_gpu_vendor(vendor_id);
  if (!vendor) vendor = names.vendor(vendor_id);
  // No prefix is added when no vendor is known or when the model already starts with the vendor
  // name, ignoring case; for example a known_gpu_vendor id with "ABC1 [Model 9]" gives that short
  // name, a space and "Model 9".
  if (!vendor || starts_with_ignoring_ascii_case(model, *vendor)) return model;
  return *vendor + " " + model;
}

std::vector<PnpDevice> list_pnp_devices(const std::filesystem::path& root, const PciIdNames& names) {
  std::vector<PnpDevice> devices;
  // PCI devices come first, in address order, followed by the disks in the order list_block_disks
  // gives.
  for (const PciDevice& d : read_pci_devices(root)) {
    PnpDevice p;
    p.name = pci_node_name(d, names);
    p.instance_id = d.address;
    p.parent_id = d.parent_address;
    // The resolved sysfs path relative to the root, with a leading slash, so a fixture tree yields
    // the same location as the live system.
    p.location = "/" + std::filesystem::relative(d.sysfs_path, root).string();
    p.link_speed = d.link_speed;
    p.link_width = d.link_width;
    p.max_link_speed = d.max_link_speed;
    p.max_link_width = d.max_link_width;
    p.device_type = d.device_type;
    p.spec_version = d.spec_version;
    p.is_display = d.is_display();
    p.is_bridge = d.is_bridge();
    devices.push_back(std::move(p));
  }
  for (const std::string& name : list_block_disks(root)) {
    auto disk = read_block_disk(root, name);
    if (!disk) continue;
    PnpDevice p;
    p.name = disk->model;
    p.instance_id = disk->name;
    // A disk's parent is the nearest PCI folder above its sysfs path; a disk with none has no
    // parent.
    p.parent_id = nearest_pci_ancestor(disk->sysfs_path);
    p.location = "/" + std::filesystem::relative(disk->sysfs_path, root).string();
    devices.push_back(std::move(p));
  }
  return devices;
}

std::vector<PnpDevice> list_pnp_devices() { return list_pnp_devices("/", PciIdNames::system()); }

const PnpDevice* find_by_instance(const std::vector<PnpDevice>& devices, const std::string& instance_id) {
  for (const PnpDevice& d : devices) {
    // The comparison ignores the case of hex digits, and the first match wins.
    if (d.instance_id && equal_ignoring_ascii_case(*d.instance_id, instance_id)) return &d;
  }
  return nullptr;
}

const PnpDevice* find_pnp_device(const std::vector<PnpDevice>& devices, const std::string& instance_id) {
  const PnpDevice* node = find_by_instance(devices, instance_id);
  // Climbs at most 12 steps so a cycle in parent ids cannot loop forever; a node without a parent
  // id, or a parent id that is not in the list, ends the search with null.
  for (int checked = 0; node != nullptr && checked < 12; ++checked) {
    if (is_endpoint(*node)) return node;
    if (!node->parent_id) return nullptr;
    node = find_by_instance(devices, *node->parent_id);
  }
  return nullptr;
}

std::string pci_device_kind_name(std::optional<std::uint32_t> device_type) {
  // Indexed by the kind code from pci_kind_from_config; only codes 0 to 13 have names, so code 14
  // (root-complex event collector) and code 15 fall through to "andere Art".
  static const char* const NAMES[] = {"PCI-Geraet",
                                      "PCI-X-Geraet",
                                      "Endpunkt",
                                      "Legacy-Endpunkt",
                                      "Endpunkt im Stammkomplex",
                                      "PCIe, wie PCI behandelt",
                                      "PCI-Bruecke",
                                      "PCI-X-Bruecke",
                                      "Wurzelport",
                                      "Upstream-Port einer Bruecke",
                                      "Downstream-Port einer Bruecke",
                                      "PCIe-nach-PCI-X-Bruecke",
                                      "PCI-X-nach-PCIe-Bruecke",
                                      "PCIe, wie PCI-X behandelt"};
  if (!device_type) return "unbekannt";
  if (*device_type < std::size(NAMES)) return NAMES[*device_type];
  return "andere Art";
}

std::string pci_device_line(const std::string& label, const PnpDevice& device) {
  const std::string kind = pci_device_kind_name(device.device_type);
  // A Gen line is written only when both current speed and width are known; the capable part needs
  // both maximum values, and the version is added inside the brackets when known. For example
  // speed 4, width 16, the same maximums and version 2 give "Gen 4 x16  (faehig: Gen 4 x16)
  // [Endpunkt, PCIe-Spezifikation 2]".
  if (device.link_speed && device.link_width) {
    std::string capable;
    if (device.max_link_speed && device.max_link_width) {
      capable = "  (faehig: Gen " + std::to_string(*device.max_link_speed) + " x" +
                std::to_string(*device.max_link_width) + ")";
    }
    std::string version;
    if (device.spec_version) version = ", PCIe-Spezifikation " + std::to_string(*device.spec_version);
    return label + "       Gen " + std::to_string(*device.link_speed) + " x" + std::to_string(*device.link_width) +
           capable + "   [" + kind + version + "]\n";
  }
  return label + "       keine PCIe-Angaben   [" + kind + "]\n";
}

}  // namespace quorvalen
