/*
 * Turns a reported device name into a display name and slug: it decodes to code points, trims,
 * applies the cleaning rules in order, strips edge commas and hyphens, then makes the slug. Drive
 * names take a second pass with the drive rules, graphics chips may gain a memory suffix, and a
 * family name may narrow to one model. Every function only reads the Normalizer it is given.
 */
#include "normalize/name_cleaning.h"

#include <cmath>
#include <limits>
#include <regex>

#include "util/utf8.h"

namespace quorvalen {
namespace {

std::wstring trim_wide(const std::wstring& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && is_white_space(static_cast<char32_t>(text[first]))) ++first;
  while (last > first && is_white_space(static_cast<char32_t>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// Only the ends are stripped, so ",-Ryzen 7-" becomes "Ryzen 7"; a text made only of commas and
// hyphens becomes empty.
std::wstring strip_commas_and_hyphens(const std::wstring& text) {
  std::size_t first = text.find_first_not_of(L",-");
  if (first == std::wstring::npos) return {};
  std::size_t last = text.find_last_not_of(L",-");
  return text.substr(first, last - first + 1);
}

std::wstring apply_rules(std::wstring text, const std::vector<RuleExpression>& rules) {
  for (const RuleExpression& rule : rules) text = replace_all(text, rule);
  return text;
}

const std::wregex& size_suffix_expression() {
  // Built once; a hyphen, a number with optional decimals and tb or gb at the very end.
  static const std::wregex expression = compile_expression("(?i)-\\d+(?:[.,]\\d+)?(?:tb|gb)$").wert();
  return expression;
}

// Accepts surrounding whitespace, leading 0x or 0X prefixes and a plus sign. The limit is checked
// after every digit, so "10000" with limit 0xFFFF fails at 65536 while "00FF" gives 255.
template <class Int>
std::optional<Int> parse_hex(std::string_view raw, std::uint64_t limit) {
  std::wstring wide = trim_wide(utf8_to_wide(raw));
  std::string text = wide_to_utf8(wide);
  while (text.rfind("0x", 0) == 0) text.erase(0, 2);
  while (text.rfind("0X", 0) == 0) text.erase(0, 2);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  return static_cast<Int>(value);
}

}  // namespace

// Example: "GeForce RTX 4090 (Ti)" gives "geforce-rtx-4090-ti"; separators before the first letter
// or digit are dropped while the slug is still empty.
std::string make_slug(std::string_view text) {
  std::string slug;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      slug.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(c);
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

bool is_blocked(const Normalizer& normalizer, std::string_view raw) {
  const std::string lowered = ascii_lower(wide_to_utf8(trim_wide(utf8_to_wide(raw))));
  for (const std::string& term : normalizer.gesperrt) {
    if (lowered.find(term) != std::string::npos) return true;
  }
  return false;
}

std::optional<CleanedName> clean_name(const Normalizer& normalizer, std::string_view raw) {
  const std::wstring trimmed = trim_wide(utf8_to_wide(raw));
  if (trimmed.empty()) return std::nullopt;
  if (is_blocked(normalizer, raw)) return std::nullopt;
  const std::wstring cleaned =
      trim_wide(strip_commas_and_hyphens(trim_wide(apply_rules(trimmed, normalizer.bereinigung))));
  CleanedName result;
  result.name = wide_to_utf8(cleaned);
  result.slug = make_slug(result.name);
  // A name made only of punctuation or non-ASCII letters has an empty slug and is refused.
  if (result.slug.empty()) return std::nullopt;
  const std::string suffix = "-series";
  // The size test keeps the tail comparison in range; "Radeon RX 7000 Series" slugs to
  // "radeon-rx-7000-series" and counts as a family.
  result.is_family =
      result.slug.size() >= 7 && result.slug.compare(result.slug.size() - suffix.size(), suffix.size(), suffix) == 0;
  return result;
}

std::optional<CleanedName> laufwerk(const Normalizer& normalizer, std::string_view raw) {
  auto base = clean_name(normalizer, raw);
  if (!base || normalizer.laufwerke.empty()) return base;
  const std::wstring stripped = apply_rules(trim_wide(utf8_to_wide(raw)), normalizer.laufwerke);
  auto cleaned = clean_name(normalizer, wide_to_utf8(stripped));
  if (!cleaned) return base;
  std::wsmatch match;
  const std::wstring dashed = L"-" + utf8_to_wide(cleaned->slug);
  // With a hyphen put in front, a match at position 0 means the whole slug is a capacity such as
  // "1tb", which is too little to name a drive, so the general result is kept.
  if (std::regex_search(dashed, match, size_suffix_expression()) && match.position(0) == 0) return base;
  return cleaned;
}

std::pair<std::optional<std::string>, std::string> apply_ausfuehrung(const Normalizer& normalizer,
                                                                     std::optional<std::string> name, std::string slug,
                                                                     std::optional<std::uint64_t> vram_mb) {
  if (!vram_mb) return {std::move(name), std::move(slug)};
  // Megabytes are rounded to the nearest gigabyte, so 12288 MB gives 12 and 7900 MB gives 8;
  // values at or above the top of uint64 are clamped before the cast.
  const double rounded = std::round(static_cast<double>(*vram_mb) / 1024.0);
  const std::uint64_t gb = rounded >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(rounded);
  // The first row whose slug and size both match wins; slug "rtx-3060" at 12 GB gains " 12GB" and
  // the slug "rtx-3060-12gb", with the slug used as name when none is given.
  for (const Ausfuehrung& row : normalizer.ausfuehrungen) {
    if (row.slug != slug || row.gb != gb) continue;
    std::string named = name.value_or(slug) + " " + std::to_string(gb) + "GB";
    std::string new_slug = make_slug(named);
    return {std::move(named), std::move(new_slug)};
  }
  return {std::move(name), std::move(slug)};
}

// Returns nothing without a device id. A row fits when its device id matches, its meldet equals
// family_slug and each other bound it sets agrees with the probe; a bound is skipped when the
// probe lacks it, and memory bounds are inclusive.
std::optional<CleanedName> resolve_gpu_family(const std::vector<FamilienZeile>& rows, std::string_view family_slug,
                                              const FamilyProbe& probe) {
  if (!probe.device_id || rows.empty()) return std::nullopt;
  std::optional<std::string> chosen;
  for (const FamilienZeile& row : rows) {
    if (parse_hex_u16(row.geraet) != probe.device_id) continue;
    if (row.meldet && *row.meldet != family_slug) continue;
    if (row.revision && probe.revision && parse_hex_u8(*row.revision) != probe.revision) continue;
    if (probe.vram_mb) {
      if (row.speicher_mb_min && *row.speicher_mb_min > *probe.vram_mb) continue;
      if (row.speicher_mb_max && *row.speicher_mb_max < *probe.vram_mb) continue;
    }
    if (row.recheneinheiten && probe.compute_units && *row.recheneinheiten != *probe.compute_units) continue;
    // The sources cannot tell the model apart, or two fitting rows disagree: no model.
    if (!row.modell) return std::nullopt;
    if (chosen && *chosen != *row.modell) return std::nullopt;
    chosen = row.modell;
  }
  // With no fitting row there is no model; several fitting rows naming the same model still
  // resolve to it.
  if (!chosen) return std::nullopt;
  return CleanedName{make_slug(*chosen), *chosen, false};
}

std::optional<std::uint16_t> parse_hex_u16(std::string_view text) { return parse_hex<std::uint16_t>(text, 0xFFFF); }
std::optional<std::uint8_t> parse_hex_u8(std::string_view text) { return parse_hex<std::uint8_t>(text, 0xFF); }

}  // namespace quorvalen
