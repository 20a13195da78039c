// The firmware's SMBIOS structure table (the bytes of /sys/firmware/dmi/tables/DMI) and
// what hardware detection reads from it: the mainboard names, the BIOS date and the
// populated memory modules. Names come out raw; cleaning them is the caller's work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalen {

struct SmbiosStructure {
  std::uint8_t type = 0;
  std::string formatted;             // the formatted area, header included
  std::vector<std::string> strings;  // string number n is element n-1
};

// Walks the table; a malformed structure ends the walk, keeping what came before it.
std::vector<SmbiosStructure> parse_smbios(std::string_view table);

// The trimmed text of a string field, absent for unset fields and vendor placeholders.
std::optional<std::string> blank_smbios_placeholder(const SmbiosStructure& structure, std::size_t offset);

struct SmbiosBoard {
  std::optional<std::string> vendor_raw;
  std::optional<std::string> model_raw;
  std::optional<std::string> bios_date;  // "YYYY-MM"
};

struct SmbiosMemory {
  std::uint32_t modules = 0;  // populated devices; 0 leaves the memory fields untouched
  std::optional<std::uint32_t> channels;
  std::optional<std::uint32_t> configured_mhz;
  std::optional<std::uint32_t> spd_max_mhz;
  std::string profile_active = "unknown";
  std::optional<std::string> config_hash;
};

SmbiosBoard read_smbios_board(const std::vector<SmbiosStructure>& structures);
SmbiosMemory read_smbios_memory(const std::vector<SmbiosStructure>& structures);

// "MM/DD/YY" or "MM/DD/YYYY" into "YYYY-MM"; absent for any other form or non-digit parts.
std::optional<std::string> parse_bios_date(std::string_view text);

// Whether a trimmed field text is one of the vendors' fill-in placeholders.
bool is_smbios_placeholder(std::string_view text);

// The board from /sys/class/dmi/id, for when the raw table is not readable (it needs root):
// the kernel's copies of the same fields, with the same placeholder and date rules.
SmbiosBoard read_dmi_id_board(const std::filesystem::path& root);

// 64-bit FNV-1a as 16 lower-case hexadecimal digits.
std::string fnv1a_hex(std::string_view bytes);

}  // namespace quorvalen
