/*
 * Turns each entry of /sys/bus/pci/devices into a PciDevice. It reads the attribute files,
 * resolves the entry's link to find the parent bridge and decodes the device kind from the config
 * file. pci_kind_from_config walks the standard capability list of configuration space.
 * link_speed_code maps the kernel's link speed text to a generation number. Both are also declared
 * in the header.
 */
#include "sysinfo/linux/pci_sysfs.h"

#include <cctype>
#include <system_error>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// Capability ids of the PCI capability list; the walk stops at the first PCI Express capability.
constexpr std::uint8_t CAP_PCI_X = 0x07;
constexpr std::uint8_t CAP_PCI_EXPRESS = 0x10;

std::uint8_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

// The port types of the PCIe capability, as the kind codes of the listing.
std::optional<std::uint32_t> kind_of_port_type(std::uint32_t port_type) {
  // Maps the 4-bit device/port type field of the PCIe capabilities register onto the kind codes
  // that pci_device_kind_name indexes; every value gets a code, and unlisted types get 15.
  switch (port_type) {
    case 0: return 2;    // endpoint
    case 1: return 3;    // legacy endpoint
    case 4: return 8;    // root port
    case 5: return 9;    // switch upstream port
    case 6: return 10;   // switch downstream port
    case 7: return 11;   // PCIe to PCI/PCI-X bridge
    case 8: return 12;   // PCI/PCI-X to PCIe bridge
    case 9: return 4;    // root-complex integrated endpoint
    case 10: return 14;  // root-complex event collector
    default: return 15;
  }
}

// Values that do not fit in 32 bits are treated as absent rather than truncated.
std::optional<std::uint32_t> optional_u32(std::optional<std::uint64_t> value) {
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// A width of 0 is what the kernel shows for a link that is down or not reported.
std::optional<std::uint32_t> read_width(const std::filesystem::path& path) {
  auto width = optional_u32(read_number(path));
  if (width == std::uint32_t{0}) return std::nullopt;
  return width;
}

std::optional<std::uint32_t> read_speed(const std::filesystem::path& path) {
  auto text = read_trimmed(path);
  if (!text) return std::nullopt;
  return link_speed_code(*text);
}

}  // namespace

bool is_pci_address(std::string_view name) {
  // dddd:bb:dd.f
  if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
  // Positions 0-3 (domain), 5-6 (bus), 8-9 (device) and 11 (function) must be hex digits; for
  // example "0000:00:1c.4" passes.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11}) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::optional<std::uint32_t> link_speed_code(std::string_view text) {
  // Kernels write "8.0 GT/s PCIe" today and "8 GT/s" in older releases.
  const std::size_t unit = text.find(" GT/s");
  if (unit == std::string_view::npos) return std::nullopt;
  std::string_view number = text.substr(0, unit);
  // "8.0" becomes "8" so both kernel styles meet the table, while "2.5" keeps its fraction; for
  // example "16.0 GT/s PCIe" gives "16" and code 4.
  if (number.size() > 2 && number.substr(number.size() - 2) == ".0") number.remove_suffix(2);
  static const std::pair<std::string_view, std::uint32_t> SPEEDS[] = {{"2.5", 1}, {"5", 2},  {"8", 3},
                                                                      {"16", 4},  {"32", 5}, {"64", 6}};
  for (const auto& [speed, code] : SPEEDS) {
    if (number == speed) return code;
  }
  return std::nullopt;
}

PciKind pci_kind_from_config(std::string_view config) {
  PciKind kind;
  // Fewer than 64 bytes means even the standard header is incomplete, so both fields stay absent.
  if (config.size() < 64) return kind;
  // The header type byte at 0x0E with its multi-function bit masked off; value 1 is a PCI-to-PCI
  // bridge header.
  const bool bridge = (byte_at(config, 0x0E) & 0x7F) == 1;
  // Bit 4 of the status register at 0x06 says a capability list exists; its first pointer is at
  // 0x34.
  const bool has_capabilities = (byte_at(config, 0x06) & 0x10) != 0;
  std::optional<std::uint32_t> pci_x;
  if (has_capabilities) {
    // The low two bits of a capability pointer are masked off, and the 48-hop limit ends a list
    // whose pointers loop.
    std::size_t at = byte_at(config, 0x34) & 0xFC;
    for (int hops = 0; at != 0 && hops < 48; ++hops) {
      // A capability beyond the readable bytes leaves the kind unknown.
      if (at + 4 > config.size()) return kind;
      const std::uint8_t id = byte_at(config, at);
      if (id == CAP_PCI_EXPRESS) {
        // The 16-bit PCIe capabilities register: bits 0-3 hold the capability version and bits 4-7
        // the port type; for example 0x0042 gives version 2 and port type 4, which is code 8 (root
        // port).
        const std::uint32_t flags = byte_at(config, at + 2) | (std::uint32_t{byte_at(config, at + 3)} << 8);
        kind.device_type = kind_of_port_type((flags >> 4) & 0xF);
        kind.spec_version = flags & 0xF;
        return kind;
      }
      // PCI-X is only remembered and the walk continues, because a later PCIe capability takes
      // precedence.
      if (id == CAP_PCI_X) pci_x = bridge ? 7 : 1;
      at = byte_at(config, at + 1) & 0xFC;
    }
  }
  // Without PCIe the code is 7 for a PCI-X bridge, 1 for a PCI-X device, 6 for a plain bridge and
  // 0 for a plain device.
  kind.device_type = pci_x ? *pci_x : (bridge ? 6u : 0u);
  return kind;
}

std::vector<PciDevice> read_pci_devices(const std::filesystem::path& root) {
  std::vector<PciDevice> devices;
  const auto folder = under_root(root, "/sys/bus/pci/devices");
  for (const std::string& name : sorted_entries(folder)) {
    if (!is_pci_address(name)) continue;
    PciDevice d;
    d.address = name;
    std::error_code error;
    // Entries are symlinks into /sys/devices, and resolving one places the bridge's folder
    // directly above it; on failure the unresolved path is kept, whose parent is the devices
    // folder itself, so no parent is found.
    d.sysfs_path = std::filesystem::canonical(folder / name, error);
    if (error) d.sysfs_path = folder / name;
    const std::string parent = d.sysfs_path.parent_path().filename().string();
    // On a root bus the folder above is named like "pci0000:00", which fails the address test, so
    // parent_address stays absent.
    if (is_pci_address(parent)) d.parent_address = parent;
    const auto& dir = d.sysfs_path;
    // Missing id files give 0.
    d.vendor_id = static_cast<std::uint16_t>(read_number(dir / "vendor").value_or(0));
    d.device_id = static_cast<std::uint16_t>(read_number(dir / "device").value_or(0));
    // A revision above 0xFF is dropped rather than truncated.
    if (auto revision = read_number(dir / "revision"); revision && *revision <= 0xFF) {
      d.revision = static_cast<std::uint8_t>(*revision);
    }
    d.class_code = static_cast<std::uint32_t>(read_number(dir / "class").value_or(0));
    // The driver link ends in the driver's folder, whose name is the driver name; without a link
    // no driver is set, and error is simply overwritten by this call.
    std::filesystem::path driver = std::filesystem::read_symlink(dir / "driver", error);
    if (!error) d.driver = driver.filename().string();
    d.link_speed = read_speed(dir / "current_link_speed");
    d.link_width = read_width(dir / "current_link_width");
    d.max_link_speed = read_speed(dir / "max_link_speed");
    d.max_link_width = read_width(dir / "max_link_width");
    // When the config file cannot be read at all, device_type and spec_version stay absent.
    if (auto config = read_file_bytes(dir / "config")) {
      PciKind kind = pci_kind_from_config(*config);
      d.device_type = kind.device_type;
      d.spec_version = kind.spec_version;
    }
    devices.push_back(std::move(d));
  }
  return devices;
}

}  // namespace quorvalen
