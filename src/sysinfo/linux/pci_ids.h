// Vendor and device names from the PCI ID list of the hwdata package
// (/usr/share/misc/pci.ids), for devices no driver names better.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace quorvalen {

class PciIdNames {
 public:
  // An empty list when the file cannot be read.
  static PciIdNames load(const std::filesystem::path& file);
  // The list of this system, read once per process.
  static const PciIdNames& system();

  std::optional<std::string> vendor(std::uint16_t vendor_id) const;
  std::optional<std::string> device(std::uint16_t vendor_id, std::uint16_t device_id) const;

 private:
  std::map<std::uint16_t, std::string> vendors_;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> devices_;
};

inline constexpr const char* SYSTEM_PCI_IDS = "/usr/share/misc/pci.ids";

}  // namespace quorvalen
