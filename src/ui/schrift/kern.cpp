// Pair kerning from the font's kern table: the horizontal subtables that carry no
// variation, in table order; the first that has a pair decides. Formats 0 (a sorted pair
// list) and 2 (a class matrix) are read.
#include <algorithm>

#include "ui/schrift/schrift.h"

namespace quorvalen {

namespace {

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
  return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{u16(d, at)} << 16 | u16(d, at + 2);
}

std::vector<std::pair<std::uint32_t, std::int16_t>> read_pair_list(std::span<const std::uint8_t> d,
                                                                   std::size_t header) {
  const std::size_t first = header + 8;
  const std::size_t count = std::min<std::size_t>(u16(d, header), (d.size() - std::min(d.size(), first)) / 6);
  std::vector<std::pair<std::uint32_t, std::int16_t>> pairs;
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    pairs.emplace_back(u32(d, first + i * 6), static_cast<std::int16_t>(u16(d, first + i * 6 + 4)));
  }
  // Fonts store the pairs sorted; a stable sort keeps the first of equal pairs first.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs;
}

// A class table: first glyph, glyph count, then one offset per glyph.
std::optional<std::uint16_t> class_of(std::span<const std::uint8_t> d, std::size_t table, std::uint16_t glyph) {
  const std::uint16_t first = u16(d, table);
  const std::uint16_t count = u16(d, table + 2);
  if (glyph < first || glyph - first >= count || table + 4 + (glyph - first) * 2 + 2 > d.size()) return std::nullopt;
  return u16(d, table + 4 + (glyph - first) * 2);
}

std::optional<std::int16_t> class_matrix_value(std::span<const std::uint8_t> d, std::size_t header, std::uint16_t left,
                                               std::uint16_t right) {
  const std::optional<std::uint16_t> row = class_of(d, u16(d, header + 2), left);
  const std::optional<std::uint16_t> column = class_of(d, u16(d, header + 4), right);
  if (!row || !column) return std::nullopt;
  // The left class value is the row's offset from the subtable start, already including the
  // array offset; the right class value is the offset within the row.
  const std::size_t at = std::size_t{*row} + *column;
  if (at + 2 > d.size()) return std::nullopt;
  return static_cast<std::int16_t>(u16(d, at));
}

}  // namespace

void Schriftschnitt::collect_kern_subtables() {
  const std::span<const std::uint8_t> table(kern_table_);
  const bool apple = u16(table, 0) == 1;
  const std::size_t count = apple ? u32(table, 4) : u16(table, 2);
  std::size_t at = apple ? 8 : 4;
  for (std::size_t i = 0; i < count && at < table.size(); ++i) {
    const std::size_t header = apple ? 8 : 6;
    std::size_t length = apple ? u32(table, at) : u16(table, at + 2);
    const std::uint16_t coverage = u16(table, at + 4);
    bool horizontal = false;
    std::uint8_t format = 0;
    if (apple) {
      horizontal = (coverage & 0x8000) == 0 && (coverage & 0x2000) == 0;
      format = static_cast<std::uint8_t>(coverage & 0xFF);
    } else {
      horizontal = (coverage & 0x0001) != 0;
      format = static_cast<std::uint8_t>(coverage >> 8);
      // The 16-bit length overflows in large format 0 tables: the pair count decides.
      if (format == 0) length = std::max(length, header + 8 + std::size_t{u16(table, at + header)} * 6);
    }
    if (length < header) break;
    const std::span<const std::uint8_t> data = table.subspan(at, std::min(length, table.size() - at));
    if (horizontal && format == 0) kern_subtables_.push_back({read_pair_list(data, header), {}, header});
    if (horizontal && format == 2) kern_subtables_.push_back({{}, data, header});
    at += length;
  }
}

std::int32_t Schriftschnitt::kerning(std::uint16_t left, std::uint16_t right) const {
  const std::uint32_t wanted = std::uint32_t{left} << 16 | right;
  for (const KernSubtable& sub : kern_subtables_) {
    if (sub.class_matrix.empty()) {
      const auto found = std::lower_bound(sub.pairs.begin(), sub.pairs.end(), wanted,
                                          [](const auto& pair, std::uint32_t key) { return pair.first < key; });
      if (found != sub.pairs.end() && found->first == wanted) return found->second;
    } else if (const std::optional<std::int16_t> value =
                   class_matrix_value(sub.class_matrix, sub.header_size, left, right)) {
      return *value;
    }
  }
  return 0;
}

}  // namespace quorvalen
