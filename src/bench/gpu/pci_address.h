// PCI addresses of graphics cards: reading the "domain:bus:device.function" text and finding
// a card's address on Linux, where the GPU interface reports none.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalen {

using PciAddress = std::array<uint32_t, 4>;  // domain, bus, device, function

// Trimmed text split at the first ":", the next ":" and then the first "."; each field a
// hexadecimal number of at most 32 bits with an optional leading "+".
std::optional<PciAddress> parse_pci_address(std::string_view text);

// "0000:01:00.0": domain four digits, bus and device two, function one, lower case.
std::string format_pci_address(const PciAddress& address);

// The address of the one display-class device (class 0x03xxxx) under `devices_folder`
// (normally /sys/bus/pci/devices) with these vendor and device ids; nothing when none or
// several match.
std::optional<std::string> find_display_pci_address(const std::filesystem::path& devices_folder, uint32_t vendor_id,
                                                    uint32_t device_id);

}  // namespace quorvalen
