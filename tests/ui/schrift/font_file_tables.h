// A reader of the few TrueType tables that text widths depend on (head, hhea, hmtx, cmap
// formats 4 and 12, kern format 0), written apart from the program's font code so that the
// tests compare it with numbers taken straight from the file.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace quorvalen::test {

class FontFileTables {
 public:
  explicit FontFileTables(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The offset table keeps numTables at byte 4; the directory starts at byte 12 with 16-byte
    // entries: tag, checksum, offset at +8 and length.
    const unsigned tables = u16(4);
    for (unsigned i = 0; i < tables; ++i) {
      const std::size_t entry = 12 + 16 * i;
      tables_[bytes_.substr(entry, 4)] = u32(entry + 8);
    }
  }

  bool loaded() const { return !bytes_.empty(); }
  // unitsPerEm sits 18 bytes into head; ascender and descender are signed values at offsets 4 and
  // 6 of hhea.
  int units_per_em() const { return u16(table("head") + 18); }
  int ascender() const { return s16(table("hhea") + 4); }
  int descender() const { return s16(table("hhea") + 6); }

  int advance(unsigned glyph) const {
    // numberOfHMetrics is at hhea+34 and each hmtx entry is 4 bytes (advance, then left side
    // bearing); glyphs at or past that count reuse the last entry's advance, e.g. with 100 metrics
    // glyph 150 reads entry 99.
    const unsigned metrics = u16(table("hhea") + 34);
    return u16(table("hmtx") + 4 * (glyph < metrics ? glyph : metrics - 1));
  }

  // Unicode subtables in file order: platform 0, or platform 3 with encoding 1 or 10.
  unsigned glyph(char32_t c) const {
    const std::size_t cmap = table("cmap");
    // cmap holds its subtable count at +2 and 8-byte records from +4: platform, encoding and a
    // 32-bit offset from the start of cmap. A format other than 4 or 12 gives 0, so the next
    // matching subtable is tried.
    for (unsigned i = 0; i < u16(cmap + 2); ++i) {
      const unsigned platform = u16(cmap + 4 + 8 * i), encoding = u16(cmap + 6 + 8 * i);
      if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
      const std::size_t sub = cmap + u32(cmap + 8 + 8 * i);
      const unsigned g = u16(sub) == 4 ? format4(sub, c) : u16(sub) == 12 ? format12(sub, c) : 0;
      if (g != 0) return g;
    }
    return 0;
  }

  // The first horizontal format 0 subtable that lists the pair, searched from end to end.
  int kerning(unsigned left, unsigned right) const {
    const auto found = tables_.find("kern");
    if (found == tables_.end()) return 0;
    // After the kern header (version, table count) each subtable has a 14-byte header with
    // coverage at +4 and the pair count at +6, followed by 6-byte pairs. Coverage bit 0 marks
    // horizontal data and a high byte of 0 marks format 0.
    std::size_t at = found->second + 4;
    for (unsigned t = 0; t < u16(found->second + 2); ++t) {
      const unsigned coverage = u16(at + 4), pairs = u16(at + 6);
      if ((coverage & 1) && (coverage >> 8) == 0) {
        for (unsigned p = 0; p < pairs; ++p) {
          const std::size_t pair = at + 14 + 6 * p;
          // The pairs are scanned one by one, so this reader does not depend on their sort order.
          if (u16(pair) == left && u16(pair + 2) == right) return s16(pair + 4);
        }
      }
      // The step is taken from the pair count, not from the subtable's own length field.
      at += 14 + 6 * pairs;
    }
    return 0;
  }

 private:
  unsigned format4(std::size_t sub, char32_t c) const {
    if (c > 0xFFFF) return 0;
    // The header stores segCount * 2 at +6; endCode starts at +14, and two pad bytes separate it
    // from startCode, followed by the idDelta and idRangeOffset arrays.
    const unsigned segments = u16(sub + 6) / 2;
    const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      offsets = deltas + 2 * segments;
    for (unsigned s = 0; s < segments; ++s) {
      if (c > u16(ends + 2 * s) || c < u16(starts + 2 * s)) continue;
      const unsigned offset = u16(offsets + 2 * s);
      // With no range offset the glyph is the code plus idDelta modulo 65536: start 0x41, delta 3
      // maps U+0041 to glyph 0x44.
      if (offset == 0) return (c + u16(deltas + 2 * s)) & 0xFFFF;
      // A nonzero idRangeOffset is measured from its own slot in the array, hence the address
      // starts at offsets + 2 * s.
      const unsigned g = u16(offsets + 2 * s + offset + 2 * (c - u16(starts + 2 * s)));
      return g == 0 ? 0 : (g + u16(deltas + 2 * s)) & 0xFFFF;
    }
    return 0;
  }

  unsigned format12(std::size_t sub, char32_t c) const {
    // Format 12 keeps its group count at +12 and 12-byte groups from +16: first code, last code
    // and the glyph of the first code.
    for (unsigned g = 0; g < u32(sub + 12); ++g) {
      const std::size_t group = sub + 16 + 12 * g;
      if (c >= u32(group) && c <= u32(group + 4)) return u32(group + 8) + (c - u32(group));
    }
    return 0;
  }

  // std::map::at throws std::out_of_range for a tag the file lacks; only kerning looks for a table
  // that may be missing.
  std::size_t table(const std::string& tag) const { return tables_.at(tag); }
  unsigned u16(std::size_t at) const {
    return static_cast<unsigned char>(bytes_[at]) << 8 | static_cast<unsigned char>(bytes_[at + 1]);
  }
  // Two's complement reading: 0xFE1D becomes -483.
  int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) const { return std::uint32_t{u16(at)} << 16 | u16(at + 2); }

  std::string bytes_;
  std::map<std::string, std::size_t> tables_;
};

}  // namespace quorvalen::test
