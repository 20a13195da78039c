/*
 * Builds lookup maps from the pci.ids text format: a vendor line starts at column 0, its devices
 * follow indented by one tab, and lines with a second tab are skipped. system() parses the system
 * file once on first use and every caller shares that copy. vendor() and device() are plain map
 * lookups.
 */
#include "sysinfo/linux/pci_ids.h"

#include <charconv>
#include <fstream>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// "1af4  Red Hat, Inc." after any leading tabs: the id and the name.
std::optional<std::pair<std::uint16_t, std::string>> id_and_name(const std::string& line, std::size_t start) {
  // The line needs four hex digits, a space and at least one more character; the name is the
  // trimmed rest, and an empty name is rejected.
  if (line.size() < start + 6) return std::nullopt;
  std::uint16_t id = 0;
  auto [end, error] = std::from_chars(line.data() + start, line.data() + start + 4, id, 16);
  if (error != std::errc() || end != line.data() + start + 4 || line[start + 4] != ' ') return std::nullopt;
  std::string name = trim_ascii(line.substr(start + 4));
  if (name.empty()) return std::nullopt;
  return std::make_pair(id, name);
}

}  // namespace

PciIdNames PciIdNames::load(const std::filesystem::path& file) {
  PciIdNames names;
  std::ifstream in(file);
  std::string line;
  std::optional<std::uint16_t> vendor;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      // Device classes ("C 03  Display controller") end the vendor section.
      if (line.rfind("C ", 0) == 0) break;
      auto entry = id_and_name(line, 0);
      // A vendor line that fails to parse clears the current vendor, so its device lines are
      // dropped rather than filed under the previous vendor.
      vendor = entry ? std::optional<std::uint16_t>(entry->first) : std::nullopt;
      // When an id appears twice, the name seen last is kept.
      if (entry) names.vendors_[entry->first] = entry->second;
    } else if (vendor && line.size() > 1 && line[1] != '\t') {
      if (auto entry = id_and_name(line, 1)) names.devices_[{*vendor, entry->first}] = entry->second;
    }
  }
  return names;
}

const PciIdNames& PciIdNames::system() {
  // A function-local static, so the file is read once per process even when the first calls are
  // concurrent.
  static const PciIdNames names = load(SYSTEM_PCI_IDS);
  return names;
}

std::optional<std::string> PciIdNames::vendor(std::uint16_t vendor_id) const {
  auto found = vendors_.find(vendor_id);
  if (found == vendors_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> PciIdNames::device(std::uint16_t vendor_id, std::uint16_t device_id) const {
  auto found = devices_.find({vendor_id, device_id});
  if (found == devices_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quorvalen
