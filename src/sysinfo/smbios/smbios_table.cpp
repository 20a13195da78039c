/*
 * Splits a raw SMBIOS structure table into typed structures with their string sets, then reads
 * board names, the BIOS date and memory-module facts from those structures at fixed byte offsets.
 * parse_smbios must run first; read_smbios_board and read_smbios_memory only look structures up by
 * type. Every field read goes through the bounds-checked word, dword and string-number helpers, so
 * a short structure yields absent values instead of a read past its end. read_dmi_id_board builds
 * the same board result from sysfs text files.
 */
#include "sysinfo/smbios/smbios_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

constexpr std::uint8_t TYPE_BIOS = 0;
constexpr std::uint8_t TYPE_SYSTEM = 1;
constexpr std::uint8_t TYPE_BASEBOARD = 2;
constexpr std::uint8_t TYPE_MEMORY_DEVICE = 17;
constexpr std::uint8_t TYPE_END = 127;

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Little-endian 16-bit read, absent when the formatted area ends before offset+2.
std::optional<std::uint16_t> word_at(const SmbiosStructure& s, std::size_t offset) {
  if (s.formatted.size() < offset + 2) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s.formatted[offset]) |
                                    (static_cast<unsigned char>(s.formatted[offset + 1]) << 8));
}

// Little-endian 32-bit read, absent when fewer than four bytes remain at offset.
std::optional<std::uint32_t> dword_at(const SmbiosStructure& s, std::size_t offset) {
  if (s.formatted.size() < offset + 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(s.formatted[offset + i])} << (8 * i);
  return value;
}

// Maps the size word from offset 12 to megabytes. 0x7FFF defers to the 32-bit extended size at
// offset 28, which is absent when zero or missing. 0xFFFF is unknown. With bit 15 set, the low 15
// bits are kilobytes rounded up to whole megabytes: 0x8200 is 512 KB, so (512+1023)/1024 = 1 MB.
// Any other value is already megabytes.
std::optional<std::uint64_t> module_size_mb(const SmbiosStructure& s, std::uint16_t size) {
  if (size == 0x7FFF) {
    auto extended = s.formatted.size() >= 32 ? dword_at(s, 28) : std::nullopt;
    if (extended && *extended != 0) return *extended;
    return std::nullopt;
  }
  if (size == 0xFFFF) return std::nullopt;
  if (size & 0x8000) return (std::uint64_t{size & 0x7FFFu} + 1023) / 1024;
  return size;
}

// A speed word, or its extended double word when the word is not usable.
std::optional<std::uint32_t> module_speed(const SmbiosStructure& s, std::size_t word_offset,
                                          std::size_t extended_offset) {
  if (s.formatted.size() >= word_offset + 2) {
    auto word = word_at(s, word_offset);
    // Zero and 0xFFFF are not taken as speeds, so the extended double word is tried next.
    if (word && *word >= 1 && *word <= 0xFFFE) return *word;
  }
  if (s.formatted.size() >= extended_offset + 4) {
    auto extended = dword_at(s, extended_offset);
    if (extended && *extended != 0) return *extended;
  }
  return std::nullopt;
}

// The first letter or digit after the first occurrence of `word`.
std::optional<char> alnum_after(const std::string& text, std::string_view word) {
  std::size_t at = text.find(word);
  if (at == std::string::npos) return std::nullopt;
  for (std::size_t i = at + word.size(); i < text.size(); ++i) {
    if (is_alnum(text[i])) return text[i];
  }
  return std::nullopt;
}

using ChannelEntry = std::pair<std::optional<std::string>, char>;

// Places a module on a (controller, channel) pair. The bank locator is parsed only when it
// mentions "CHAN"; otherwise the device locator is used, upper-cased. "Controller0-ChannelA-DIMM0"
// gives controller "0" and channel 'A'. Without CHANNEL or CHAN, a letter after "DIMM" names the
// channel ("DIMM_B1" gives 'B'), and a digit there ("DIMM0") places nothing.
std::optional<ChannelEntry> channel_of(const std::optional<std::string>& device,
                                       const std::optional<std::string>& bank) {
  std::optional<std::string> source;
  if (bank && ascii_upper(*bank).find("CHAN") != std::string::npos) {
    source = bank;
  } else {
    source = device;
  }
  if (!source) return std::nullopt;
  const std::string text = ascii_upper(*source);
  std::optional<std::string> controller;
  // Ten is the length of "CONTROLLER"; the id is the run of letters and digits right after it,
  // possibly empty.
  if (std::size_t at = text.find("CONTROLLER"); at != std::string::npos) {
    std::size_t end = at + 10;
    while (end < text.size() && is_alnum(text[end])) ++end;
    controller = text.substr(at + 10, end - at - 10);
  }
  std::optional<char> channel;
  // CHANNEL is tried before CHAN because CHAN also matches inside CHANNEL and would then yield the
  // 'N' that follows it.
  if (text.find("CHANNEL") != std::string::npos) {
    channel = alnum_after(text, "CHANNEL");
  } else if (text.find("CHAN") != std::string::npos) {
    channel = alnum_after(text, "CHAN");
  } else {
    channel = alnum_after(text, "DIMM");
    if (channel && !(*channel >= 'A' && *channel <= 'Z')) channel.reset();
  }
  if (!channel) return std::nullopt;
  return ChannelEntry{controller, *channel};
}

const SmbiosStructure* first_of_type(const std::vector<SmbiosStructure>& structures, std::uint8_t type) {
  for (const SmbiosStructure& s : structures) {
    if (s.type == type) return &s;
  }
  return nullptr;
}

}  // namespace

// Each structure has its type at byte 0 and its formatted length at byte 1, then NUL-terminated
// strings closed by one more zero. A length below 4, or one that runs past the table, stops the
// walk.
std::vector<SmbiosStructure> parse_smbios(std::string_view table) {
  std::vector<SmbiosStructure> structures;
  if (table.size() <= 3) return structures;
  std::size_t at = 0;
  while (true) {
    if (at + 2 > table.size()) break;
    auto type = static_cast<std::uint8_t>(table[at]);
    auto length = static_cast<std::size_t>(static_cast<unsigned char>(table[at + 1]));
    if (length < 4 || at + length > table.size()) break;
    SmbiosStructure s;
    s.type = type;
    s.formatted = std::string(table.substr(at, length));
    std::size_t pos = at + length;
    // Two zeros right after the formatted area mean an empty string set.
    if (pos + 1 < table.size() && table[pos] == 0 && table[pos + 1] == 0) {
      pos += 2;
    } else {
      while (pos < table.size()) {
        if (table[pos] == 0) {  // the second zero of the terminating pair
          ++pos;
          break;
        }
        std::size_t end = table.find('\0', pos);
        if (end == std::string_view::npos) end = table.size();
        std::string_view text = table.substr(pos, end - pos);
        // Invalid UTF-8 is kept as an empty string, so later string numbers still line up.
        s.strings.push_back(is_valid_utf8(text) ? std::string(text) : std::string());
        pos = end + 1;
      }
    }
    structures.push_back(std::move(s));
    if (type == TYPE_END) break;
    // Stops after the end-of-table type 127, or when fewer than four bytes follow, too few for
    // another header.
    if (pos > table.size() || table.size() - pos < 4) break;
    at = pos;
  }
  return structures;
}

bool is_smbios_placeholder(std::string_view text) {
  // clang-format off
  static const char* const PLACEHOLDERS[] = {
      "n/a", "oem", "none", "x.x.x", "o.e.m.", "unknown", "product name", "manufacturer", "not specified",
      "default string", "not applicable", "to be filled by oem", "system manufacturer", "system product name",
      "to be filled by o.e.m."};
  // clang-format on
  const std::string lowered = ascii_lower(trim_ascii(text));
  // Matching is exact after trimming and lower-casing: "Default string" matches, "Default string
  // 1" does not.
  for (const char* placeholder : PLACEHOLDERS) {
    if (lowered == placeholder) return true;
  }
  return false;
}

std::optional<std::string> blank_smbios_placeholder(const SmbiosStructure& structure, std::size_t offset) {
  if (offset >= structure.formatted.size()) return std::nullopt;
  // The byte at offset is a 1-based string number. 0 means unset, and a number beyond the string
  // set is treated the same way.
  auto number = static_cast<std::size_t>(static_cast<unsigned char>(structure.formatted[offset]));
  if (number == 0 || number > structure.strings.size()) return std::nullopt;
  std::string text = trim_ascii(structure.strings[number - 1]);
  if (text.empty()) return std::nullopt;
  if (is_smbios_placeholder(text)) return std::nullopt;
  return text;
}

// Splits on every slash. "03/15/19" gives year "2019" and the result "2019-03"; "3/5/2021" gives
// "2021-03". The day is checked for digits but never returned.
std::optional<std::string> parse_bios_date(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = text.find('/', start);
    parts.emplace_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  std::string month = parts[0];
  const std::string& day = parts[1];
  std::string year = parts[2];
  if (year.size() == 2) year = "20" + year;
  for (const std::string* part : std::initializer_list<const std::string*>{&month, &day, &year}) {
    if (part->empty() || part->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  if (month.size() > 2 || day.size() > 2 || year.size() != 4) return std::nullopt;
  if (month.size() < 2) month = "0" + month;
  return year + "-" + month;
}

std::string fnv1a_hex(std::string_view bytes) {
  // The 64-bit FNV-1a offset basis and prime; each byte is XORed in before the multiply.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Baseboard strings 4 and 5 give vendor and model. The system structure is used only when both are
// absent, so a board with just a vendor keeps an absent model. The BIOS date is string 8 of the
// BIOS structure.
SmbiosBoard read_smbios_board(const std::vector<SmbiosStructure>& structures) {
  SmbiosBoard board;
  if (const SmbiosStructure* baseboard = first_of_type(structures, TYPE_BASEBOARD)) {
    board.vendor_raw = blank_smbios_placeholder(*baseboard, 4);
    board.model_raw = blank_smbios_placeholder(*baseboard, 5);
  }
  if (!board.vendor_raw && !board.model_raw) {
    if (const SmbiosStructure* system = first_of_type(structures, TYPE_SYSTEM)) {
      board.vendor_raw = blank_smbios_placeholder(*system, 4);
      board.model_raw = blank_smbios_placeholder(*system, 5);
    }
  }
  if (const SmbiosStructure* bios = first_of_type(structures, TYPE_BIOS)) {
    if (auto date = blank_smbios_placeholder(*bios, 8)) board.bios_date = parse_bios_date(*date);
  }
  return board;
}

SmbiosMemory read_smbios_memory(const std::vector<SmbiosStructure>& structures) {
  struct Module {
    std::optional<std::uint64_t> size_mb;
    std::optional<std::uint32_t> speed;
    std::optional<std::uint32_t> configured;
    std::optional<std::string> device_locator;
    std::optional<std::string> bank_locator;
  };
  std::vector<Module> modules;
  for (const SmbiosStructure& s : structures) {
    // Fourteen bytes guarantee that the size word at offset 12 exists before it is dereferenced.
    if (s.type != TYPE_MEMORY_DEVICE || s.formatted.size() < 14) continue;
    std::uint16_t size = *word_at(s, 12);
    if (size == 0) continue;  // an empty slot
    Module m;
    m.size_mb = module_size_mb(s, size);
    m.speed = module_speed(s, 21, 84);
    m.configured = module_speed(s, 32, 88);
    m.device_locator = blank_smbios_placeholder(s, 16);
    m.bank_locator = blank_smbios_placeholder(s, 17);
    modules.push_back(std::move(m));
  }
  SmbiosMemory memory;
  if (modules.empty()) return memory;
  memory.modules = static_cast<std::uint32_t>(modules.size());

  // Channels are the distinct (controller, channel) pairs, counted only when every module can be
  // placed. One unplaceable module leaves the count absent rather than too low.
  std::vector<ChannelEntry> channels;
  bool every_module_placed = true;
  for (const Module& m : modules) {
    auto entry = channel_of(m.device_locator, m.bank_locator);
    if (!entry) {
      every_module_placed = false;
      break;
    }
    if (std::find(channels.begin(), channels.end(), *entry) == channels.end()) channels.push_back(*entry);
  }
  if (every_module_placed) memory.channels = static_cast<std::uint32_t>(channels.size());

  // Both speeds take the slowest module, so a single slower module decides both values.
  for (const Module& m : modules) {
    if (m.configured && (!memory.configured_mhz || *m.configured < *memory.configured_mhz)) {
      memory.configured_mhz = m.configured;
    }
    if (m.speed && (!memory.spd_max_mhz || *m.speed < *memory.spd_max_mhz)) memory.spd_max_mhz = m.speed;
  }
  if (memory.configured_mhz && memory.spd_max_mhz) {
    memory.profile_active = *memory.configured_mhz < *memory.spd_max_mhz ? "below_spd_max" : "at_spd_max";
  }

  // The fingerprint lists known sizes in ascending order, one "?" per unknown size, then the
  // configured speed or 0. Two 8192 MB modules plus one unreadable module at 3200 give
  // "8192+8192+?@3200", whatever the slot order.
  std::vector<std::uint64_t> sizes;
  std::size_t unknown = 0;
  for (const Module& m : modules) {
    if (m.size_mb) {
      sizes.push_back(*m.size_mb);
    } else {
      ++unknown;
    }
  }
  std::sort(sizes.begin(), sizes.end());
  std::string text;
  for (std::uint64_t size : sizes) text += (text.empty() ? "" : "+") + std::to_string(size);
  for (std::size_t i = 0; i < unknown; ++i) text += text.empty() ? "?" : "+?";
  text += "@" + std::to_string(memory.configured_mhz.value_or(0));
  memory.config_hash = fnv1a_hex(text);
  return memory;
}

// Unreadable, invalid UTF-8 or placeholder text counts as absent. The system vendor and product
// name stand in only when both board names are absent.
SmbiosBoard read_dmi_id_board(const std::filesystem::path& root) {
  const auto folder = under_root(root, "/sys/class/dmi/id");
  auto field = [&](const char* name) -> std::optional<std::string> {
    auto text = read_trimmed(folder / name);
    if (!text || !is_valid_utf8(*text) || is_smbios_placeholder(*text)) return std::nullopt;
    return text;
  };
  SmbiosBoard board;
  board.vendor_raw = field("board_vendor");
  board.model_raw = field("board_name");
  if (!board.vendor_raw && !board.model_raw) {
    board.vendor_raw = field("sys_vendor");
    board.model_raw = field("product_name");
  }
  if (auto date = field("bios_date")) board.bios_date = parse_bios_date(*date);
  return board;
}

}  // namespace quorvalen
