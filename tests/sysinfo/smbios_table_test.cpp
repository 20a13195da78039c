/*
 * Builds SMBIOS tables byte by byte and checks the parser and the readers on top of it:
 * parse_smbios walks the raw structures, read_smbios_board picks vendor, model and BIOS month from
 * the parsed list, and read_smbios_memory derives module count, channels, speeds and a size
 * fingerprint from memory-device structures. The helpers write the standard structure layout (a
 * type byte, a length byte covering the formatted area, a two-byte handle, then NUL-terminated
 * strings), so each test states its input as fields and string lists instead of raw bytes.
 */
#include "sysinfo/smbios/smbios_table.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// One structure: type, formatted bytes after the 4-byte header, and its strings.
std::string structure(std::uint8_t type, const std::string& formatted, const std::vector<std::string>& strings) {
  std::string s;
  s.push_back(static_cast<char>(type));
  // The length byte counts the four header bytes plus the formatted area but not the strings, so a
  // formatted area must stay at or below 251 bytes.
  s.push_back(static_cast<char>(4 + formatted.size()));
  s.append(2, '\0');
  s += formatted;
  // A structure without strings still ends in two NULs; with strings, each carries its own NUL and
  // one more closes the set.
  if (strings.empty()) return s + std::string(2, '\0');
  for (const std::string& text : strings) s += text + std::string(1, '\0');
  return s + std::string(1, '\0');
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

void put_word(std::string& area, std::size_t offset, std::uint16_t value) {
  // Offsets are given as in the SMBIOS structure, counting the four header bytes, and the word is
  // stored low byte first.
  area[offset - 4] = static_cast<char>(value & 0xFF);
  area[offset - 4 + 1] = static_cast<char>(value >> 8);
}

// A memory device (type 17) with a formatted area of `length` bytes.
std::string memory_device(std::uint16_t size, std::uint16_t speed, std::uint16_t configured, const std::string& device,
                          const std::string& bank, std::size_t length = 92) {
  std::string area(length - 4, '\0');
  put_word(area, 12, size);
  // Offsets 16 and 17 hold the string numbers of the device and bank locators, the first and
  // second strings passed below.
  area[16 - 4] = 1;
  area[17 - 4] = 2;
  // Shorter areas leave out the speed words: the speed needs bytes up to offset 22, the configured
  // speed up to 33.
  if (length >= 23) put_word(area, 21, speed);
  if (length >= 34) put_word(area, 32, configured);
  return structure(17, area, {device, bank});
}

std::string board(const std::string& maker, const std::string& product) {
  // Manufacturer is string 1 and product string 2; version and serial point at no string.
  return structure(2, bytes({1, 2, 0, 0}), {maker, product});
}

std::string system_info(const std::string& maker, const std::string& product) {
  // System information with manufacturer and product as strings 1 and 2, the rest of its formatted
  // area zeroed.
  return structure(1, bytes({1, 2}) + std::string(21, '\0'), {maker, product});
}

std::string bios(const std::string& date) {
  // Vendor and version are strings 1 and 2, and the release date at offset 8 is string 3.
  return structure(0, bytes({1, 2, 0, 0, 3}) + std::string(13, '\0'), {"AMI", "1.0", date});
}

// Type 127 marks the end of the table.
const std::string END = structure(127, "", {});

TEST(SmbiosTable, WalksStructuresAndStopsAtTheEndOrAFault) {
  // The board after the end marker is never read, but the marker itself is kept as the third
  // entry.
  auto all = parse_smbios(bios("01/02/2023") + structure(4, "", {}) + END + board("after", "end"));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].strings, (std::vector<std::string>{"AMI", "1.0", "01/02/2023"}));
  EXPECT_TRUE(all[1].strings.empty());
  EXPECT_EQ(all[2].type, 127);
  // A length below 4 ends the walk; what came before stays.
  auto broken = parse_smbios(board("A", "B") + bytes({2, 3, 0, 0, 0, 0}) + board("C", "D"));
  ASSERT_EQ(broken.size(), 1u);
  // A string that is not UTF-8 reads as empty; the table may end inside a string set.
  auto odd = parse_smbios(structure(2, bytes({1, 2, 0, 0}), {"\xff\xfe", "ok"}).substr(0, 13));
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].strings, (std::vector<std::string>{"", "ok"}));
  // Three bytes are shorter than any header, so no structure is returned.
  EXPECT_TRUE(parse_smbios("abc").empty());
}

TEST(SmbiosTable, BoardFallsBackToTheSystemOnlyWhenBothFieldsArePlaceholders) {
  // Both board fields are placeholders, matched regardless of case and surrounding spaces, so
  // vendor and model both come from the system structure.
  auto filled = read_smbios_board(parse_smbios(board("To Be Filled By O.E.M.", " to be filled by o.e.m. ") +
                                               system_info("ASRock", "B650M Pro RS") + END));
  EXPECT_EQ(filled.vendor_raw, "ASRock");
  EXPECT_EQ(filled.model_raw, "B650M Pro RS");
  // Only the model is a placeholder: the board vendor stays, the model is dropped, and the
  // system's X and Y are not used.
  auto half = read_smbios_board(parse_smbios(board("ASUSTeK COMPUTER INC.", "Default string") + system_info("X", "Y")));
  EXPECT_EQ(half.vendor_raw, "ASUSTeK COMPUTER INC.");
  EXPECT_FALSE(half.model_raw.has_value());
  auto none = read_smbios_board(parse_smbios(END));
  EXPECT_FALSE(none.vendor_raw || none.model_raw || none.bios_date);
}

TEST(SmbiosTable, BiosDateNeedsThreeDigitParts) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"03/15/21", "2021-03"},      {"3/5/2024", "2024-03"},      {"12/31/1999", "1999-12"},
      {"03-15-2021", std::nullopt}, {"03/15", std::nullopt},      {"003/15/2021", std::nullopt},
      {"03/15/021", std::nullopt},  {"0a/15/2021", std::nullopt}, {"03/xx/2021", std::nullopt},
      {"//", std::nullopt}};
  // Dates read month/day/year with slashes only, a one- or two-digit month and a two- or
  // four-digit year, with two-digit years taken as 20xx; only year and month are kept, so 3/5/2024
  // gives 2024-03.
  for (const auto& [text, date] : cases) EXPECT_EQ(parse_bios_date(text), date) << text;
  // The same rule applies to the release-date string read from a type-0 structure.
  EXPECT_EQ(read_smbios_board(parse_smbios(bios("03/15/21"))).bios_date, "2021-03");
}

TEST(SmbiosTable, ChannelsCountDistinctControllerAndChannelPairs) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> locators;  // device, bank
    std::optional<std::uint32_t> channels;
  };
  // In the second case both slots resolve to one channel; the last case gives no count at all,
  // although one of its device locators has the DIMM_A form of the second case.
  const Case cases[] = {
      {"bank locators name the channel", {{"DIMM 0", "P0 CHANNEL A"}, {"DIMM 0", "P0 CHANNEL B"}}, 2},
      {"same channel twice", {{"DIMM_A1", "BANK 0"}, {"DIMM_A2", "BANK 1"}}, 1},
      {"controllers differ", {{"Controller0-ChannelA-DIMM0", "BANK 0"}, {"Controller1-ChannelA-DIMM0", "BANK 0"}}, 2},
      {"CHAN without the full word", {{"XMM1", "CHAN A DIMM 0"}, {"XMM2", "CHAN B DIMM 0"}}, 2},
      {"no channel anywhere", {{"DIMM 0", "BANK 0"}, {"DIMM_A1", "BANK 1"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string table;
    // Every module gets the same 8 GiB size and speeds, so only the locators differ between cases.
    for (const auto& [device, bank] : c.locators) table += memory_device(8192, 4800, 4800, device, bank);
    auto memory = read_smbios_memory(parse_smbios(table));
    // The module count equals the number of structures here, whether or not a channel could be
    // derived.
    EXPECT_EQ(memory.modules, c.locators.size()) << c.what;
    EXPECT_EQ(memory.channels, c.channels) << c.what;
  }
}

TEST(SmbiosTable, SpeedsProfileAndFingerprint) {
  auto fast = read_smbios_memory(parse_smbios(memory_device(16384, 4800, 6000, "A", "P0 CHANNEL A") +
                                              memory_device(0, 0, 0, "empty", "slot") +
                                              memory_device(16384, 4800, 6000, "B", "P0 CHANNEL B")));
  EXPECT_EQ(fast.modules, 2u);
  EXPECT_EQ(fast.configured_mhz, 6000u);
  EXPECT_EQ(fast.spd_max_mhz, 4800u);
  // A configured 6000 above the SPD maximum of 4800 still reports at_spd_max.
  EXPECT_EQ(fast.profile_active, "at_spd_max");
  // The fingerprint is FNV-1a over the module sizes in MiB joined by "+", then "@" and the
  // configured speed.
  EXPECT_EQ(fast.config_hash, fnv1a_hex("16384+16384@6000"));

  auto slow = read_smbios_memory(parse_smbios(memory_device(8192, 5600, 4800, "A", "B")));
  EXPECT_EQ(slow.profile_active, "below_spd_max");

  // Unknown sizes come last as "?"; a short area leaves the speeds unknown.
  auto mixed =
      read_smbios_memory(parse_smbios(memory_device(8192, 0, 0, "A", "B") + memory_device(0xFFFF, 0, 0, "C", "D") +
                                      memory_device(8192, 0, 0, "E", "F", 20)));
  EXPECT_EQ(mixed.modules, 3u);
  EXPECT_FALSE(mixed.configured_mhz.has_value());
  EXPECT_EQ(mixed.profile_active, "unknown");
  // Size 0xFFFF is counted as a module with unknown size; the missing configured speed appears as
  // 0 after "@".
  EXPECT_EQ(mixed.config_hash, fnv1a_hex("8192+8192+?@0"));

  // A table without memory devices reports zero modules.
  EXPECT_EQ(read_smbios_memory(parse_smbios(board("A", "B"))).modules, 0u);
}

TEST(SmbiosTable, SizeWordForms) {
  // With bit 15 set the size word counts KiB: 0x8200 is 512 KiB, which the fingerprint shows as 1.
  std::string kib = memory_device(0x8200, 0, 0, "A", "B");
  // Size word 0x7FFF makes the reader take the size from the extended field instead.
  std::string extended = memory_device(0x7FFF, 0, 0, "A", "B");
  extended[28] = 0x00;  // extended size 0x00020000 MiB at offset 28
  extended[29] = 0x00;
  extended[30] = 0x02;
  auto memory = read_smbios_memory(parse_smbios(kib + extended));
  EXPECT_EQ(memory.config_hash, fnv1a_hex("1+131072@0"));
}

TEST(SmbiosTable, FnvMatchesPublishedVectors) {
  // 64-bit FNV-1a: the empty input yields the offset basis itself.
  EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
}

}  // namespace
}  // namespace quorvalen
