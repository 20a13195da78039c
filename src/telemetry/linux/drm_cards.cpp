/*
 * Lists the DRM cardN entries and fills each card's IDs, bound driver, product name and PCI
 * location from its device folder. It also finds a device's hwmon folder. Link targets are reduced
 * to their last path component, so the PCI address and the driver name are folder names.
 */
#include "telemetry/linux/drm_cards.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "telemetry/linux/sysfs_value.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

std::string link_target_name(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  // When the path is not a symlink, the last component of the canonical path is used instead. Any
  // remaining error gives an empty string.
  if (ec) target = fs::canonical(link, ec);
  return ec ? std::string() : target.filename().string();
}

void read_pci_location(DrmCard& card) {
  std::string address = link_target_name(card.device_dir);
  unsigned domain = 0, bus = 0, device = 0, function = 0;
  // The target name must parse as four hex fields, so 0000:03:00.0 gives bus 3, device 0, function
  // 0. Otherwise the card keeps an empty address and zero fields.
  if (std::sscanf(address.c_str(), "%x:%x:%x.%x", &domain, &bus, &device, &function) != 4) return;
  card.pci_address = address;
  card.bus = static_cast<int32_t>(bus);
  card.device = static_cast<int32_t>(device);
  card.function = static_cast<int32_t>(function);
}

uint32_t hex_id(const std::string& path) {
  auto text = read_sysfs_text(path);
  if (!text) return 0;
  try {
    // Base 16 also accepts a leading 0x, so text 0x10de gives 0x10de. Unparsable text gives 0, the
    // same result as an unreadable file.
    return static_cast<uint32_t>(std::stoul(*text, nullptr, 16));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::vector<DrmCard> list_drm_cards(const std::string& drm_root) {
  std::vector<DrmCard> cards;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(drm_root, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.compare(0, 4, "card") != 0) continue;
    if (name.find_first_not_of("0123456789", 4) != std::string::npos) continue;
    DrmCard card;
    card.card = static_cast<int32_t>(std::stol(name.substr(4)));
    card.device_dir = (entry.path() / "device").string();
    card.vendor_id = hex_id(card.device_dir + "/vendor");
    card.device_id = hex_id(card.device_dir + "/device");
    card.driver = link_target_name(fs::path(card.device_dir) / "driver");
    card.product_name = read_sysfs_text(card.device_dir + "/product_name").value_or("");
    read_pci_location(card);
    cards.push_back(std::move(card));
  }
  // Directory order is not defined, so cards are sorted by their number.
  std::sort(cards.begin(), cards.end(), [](const DrmCard& a, const DrmCard& b) { return a.card < b.card; });
  return cards;
}

bool kernel_module_loaded(const std::string& module, const std::string& module_root) {
  return sysfs_exists(module_root + "/" + module);
}

std::optional<std::string> device_hwmon_dir(const std::string& device_dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(device_dir + "/hwmon", ec)) {
    if (entry.path().filename().string().rfind("hwmon", 0) == 0) found.push_back(entry.path().string());
  }
  if (found.empty()) return std::nullopt;
  // This is text order, so hwmon10 sorts before hwmon2.
  std::sort(found.begin(), found.end());
  return found.front();
}

}  // namespace quorvalen
