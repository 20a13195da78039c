/*
 * Parses and formats PCI addresses of the form domain:bus:device.function, and finds the display
 * controller with a given vendor and device id in a folder whose entries are named by such
 * addresses. Each entry holds vendor, device and class files of hex text. The lookup answers only
 * when exactly one entry matches.
 */
#include "bench/gpu/pci_address.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace quorvalen {
namespace {

// An all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
  const std::string_view blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Takes an optional leading '+' and case-insensitive digits, but no "0x". The value is checked
// after every digit so it never passes 32 bits: "1f" gives 31, "100000000" gives nothing, and an
// empty field gives nothing.
std::optional<uint32_t> parse_hex_field(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : field) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Reads the first whitespace-separated token; a missing file or an empty one gives nothing.
// "0x030000" gives 0x30000, while more than 8 hex digits are rejected.
std::optional<uint64_t> read_hex_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  if (text.rfind("0x", 0) == 0) text = text.substr(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  auto value = parse_hex_field(text);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

// Splits at the first colon, the next colon and then the first dot. Example: " 0000:01:00.0 "
// gives {0, 1, 0, 0}; "01:00.0" gives nothing because it lacks a second colon.
std::optional<PciAddress> parse_pci_address(std::string_view text) {
  text = trim(text);
  size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(first + 1);
  size_t second = rest.find(':');
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view tail = rest.substr(second + 1);
  size_t dot = tail.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto domain = parse_hex_field(text.substr(0, first));
  auto bus = parse_hex_field(rest.substr(0, second));
  auto device = parse_hex_field(tail.substr(0, dot));
  auto function = parse_hex_field(tail.substr(dot + 1));
  if (!domain || !bus || !device || !function) return std::nullopt;
  return PciAddress{*domain, *bus, *device, *function};
}

// Domain is padded to 4 digits, bus and device to 2, lower case; wider values print in full, and
// 48 bytes hold four 8-digit fields with their separators.
std::string format_pci_address(const PciAddress& a) {
  char text[48];
  std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", a[0], a[1], a[2], a[3]);
  return text;
}

// Iterating with an error code means a missing folder yields no entries, and so nothing, instead
// of throwing. A class whose top byte is 0x03 marks a display controller. Two identical cards give
// two matches and therefore nothing. The address returned is re-formatted from the entry name.
std::optional<std::string> find_display_pci_address(const std::filesystem::path& devices_folder, uint32_t vendor_id,
                                                    uint32_t device_id) {
  std::error_code error;
  std::optional<std::string> found;
  int matches = 0;
  for (const auto& entry : std::filesystem::directory_iterator(devices_folder, error)) {
    auto vendor = read_hex_file(entry.path() / "vendor");
    auto device = read_hex_file(entry.path() / "device");
    auto klass = read_hex_file(entry.path() / "class");
    if (!vendor || !device || !klass) continue;
    if (*vendor != vendor_id || *device != device_id || (*klass >> 16) != 0x03) continue;
    auto address = parse_pci_address(entry.path().filename().string());
    if (!address) continue;
    ++matches;
    found = format_pci_address(*address);
  }
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace quorvalen
