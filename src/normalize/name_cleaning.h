// Turning reported device names into display names and slugs with the loaded tables, and
// the small text helpers the tables are checked with. All pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "normalize/ascii_text.h"
#include "normalize/normalizer.h"

namespace quorvalen {

struct CleanedName {
  std::string slug;  // never empty
  std::string name;
  bool is_family = false;  // the slug ends with "-series"

  bool operator==(const CleanedName&) const = default;
};

struct FamilyProbe {
  std::optional<std::uint64_t> vram_mb;
  std::optional<std::uint32_t> compute_units;
  std::optional<std::uint16_t> device_id;
  std::optional<std::uint8_t> revision;
};

std::optional<CleanedName> clean_name(const Normalizer& normalizer, std::string_view raw);

// Whether the name contains a blocked term (compared in ASCII lower case).
bool is_blocked(const Normalizer& normalizer, std::string_view raw);

// A drive name: the drive rules first; a result that is only a capacity keeps the general cleaning.
std::optional<CleanedName> laufwerk(const Normalizer& normalizer, std::string_view raw);

// Appends " {gb}GB" to a listed graphics chip whose memory size marks a variant.
std::pair<std::optional<std::string>, std::string> apply_ausfuehrung(const Normalizer& normalizer,
                                                                     std::optional<std::string> name, std::string slug,
                                                                     std::optional<std::uint64_t> vram_mb);

// ASCII letters lower-cased, digits kept, every other run one "-", no "-" at either end.
std::string make_slug(std::string_view text);

// The model behind a reported family name, when the table's matching rows agree on one.
std::optional<CleanedName> resolve_gpu_family(const std::vector<FamilienZeile>& rows, std::string_view family_slug,
                                              const FamilyProbe& probe);

std::optional<std::uint16_t> parse_hex_u16(std::string_view text);
std::optional<std::uint8_t> parse_hex_u8(std::string_view text);

}  // namespace quorvalen
