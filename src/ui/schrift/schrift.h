// The fonts of the window: three faces found among the installed font files by fixed file
// names (no option, variable or file chooses one), each loaded with FreeType.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

enum class FontStyle : std::uint8_t { Sans = 0, SansBold = 1, Mono = 2 };

// One glyph's outline in font units, y up: closed contours of on-curve points and the
// control points of quadratic and cubic curves, with the bounding box of all its points.
struct GlyphOutline {
  enum class Kind : std::uint8_t { On, Quadratic, Cubic };
  struct Node {
    float x, y;
    Kind kind;
  };
  std::vector<std::vector<Node>> contours;
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

struct FreeTypeFace;  // FreeType stays inside the font code

// One loaded face and the lookups the text code needs of it.
class Schriftschnitt {
 public:
  // Parses face 0 of the file (a collection yields its first face) and sets the weight on a
  // "wght" variation axis when the face has one; nothing when the bytes are no usable font.
  static std::optional<Schriftschnitt> parse(std::vector<std::uint8_t> bytes, float weight);

  Schriftschnitt(Schriftschnitt&&) noexcept;
  Schriftschnitt& operator=(Schriftschnitt&&) noexcept;
  ~Schriftschnitt();

  std::uint16_t units_per_em() const { return units_per_em_; }
  std::int16_t ascender() const { return ascender_; }
  std::int16_t descender() const { return descender_; }

  // The glyph of the first Unicode character map that has the character, else 0.
  std::uint16_t glyph_index(char32_t c) const;
  // Horizontal advance in font units, 0 when the font gives none.
  std::int32_t advance(std::uint16_t glyph) const;
  // Kerning from the first horizontal kern subtable that has the pair, else 0; font units.
  std::int32_t kerning(std::uint16_t left, std::uint16_t right) const;
  // Nothing when the glyph has no outline (a blank).
  std::optional<GlyphOutline> outline(std::uint16_t glyph) const;

 private:
  // A pair list (format 0), read into pairs sorted by (left << 16 | right), or a class
  // matrix (format 2), looked up in the table's bytes.
  struct KernSubtable {
    std::vector<std::pair<std::uint32_t, std::int16_t>> pairs;
    std::span<const std::uint8_t> class_matrix;  // the whole subtable, its header included
    std::size_t header_size = 0;
  };

  Schriftschnitt() = default;
  void collect_kern_subtables();

  std::vector<std::uint8_t> bytes_;  // the font file; the face refers into it
  std::vector<std::uint8_t> kern_table_;
  std::unique_ptr<FreeTypeFace> face_;
  std::vector<int> unicode_maps_;  // indices of the face's Unicode character maps
  mutable int selected_map_ = -1;  // FreeType looks up in one selected map; switching costs
  std::vector<KernSubtable> kern_subtables_;
  std::uint16_t units_per_em_ = 0;
  std::int16_t ascender_ = 0;
  std::int16_t descender_ = 0;
};

// A rasterised glyph: coverage bytes, top row first, placed relative to the whole-pixel pen
// position and the baseline row (top is negative above the baseline).
struct GlyphMask {
  std::vector<std::uint8_t> coverage;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct GlyphKey {
  float glyph_scale = 0;  // compared and hashed by its bit pattern
  std::uint16_t glyph = 0;
  FontStyle style = FontStyle::Sans;
  std::uint8_t bucket = 0;  // the pen's fraction of a pixel in quarters

  bool operator==(const GlyphKey& other) const;
};

struct GlyphKeyHash {
  std::uint64_t seed = 0;
  std::size_t operator()(const GlyphKey& key) const;
};

// Masks by key; entries are added and never removed.
using GlyphCache = std::unordered_map<GlyphKey, GlyphMask, GlyphKeyHash>;

// An empty cache whose hash is seeded from the system's random source.
GlyphCache new_glyph_cache();

struct Schriften {
  Schriftschnitt sans;       // weight 400
  Schriftschnitt sans_bold;  // weight 600
  Schriftschnitt mono;       // weight 400
  GlyphCache cache;          // hashed with a seed of this process

  const Schriftschnitt& face(FontStyle style) const;
};

// A candidate family: its regular and its bold file names, tried in order.
struct FontCandidate {
  std::string_view family;
  std::vector<std::string_view> regular;
  std::vector<std::string_view> bold;
};

extern const std::vector<FontCandidate> SANS_CANDIDATES;
extern const std::vector<FontCandidate> MONO_CANDIDATES;

// /usr/share/fonts, /usr/local/share/fonts and ~/.local/share/fonts (the last only when the
// home folder is known).
std::vector<std::filesystem::path> font_folders();

// The file named file_name (ASCII letters in any case) in the folder or up to four folder
// levels below it; a direct hit comes first, then the folder's files, then its subfolders
// in ascending order.
std::optional<std::filesystem::path> find_font_file(const std::filesystem::path& folder, std::string_view file_name,
                                                    unsigned depth);

// The first candidate file that is found (the first folder that holds a name decides for
// that name), read and parsed. Only a regular file of at most 64 MiB is read; anything else
// under a candidate's name is passed over like an unreadable file.
std::optional<Schriftschnitt> load_font_face(const std::vector<FontCandidate>& candidates, bool bold,
                                             const std::vector<std::filesystem::path>& folders, float weight);

// The error names the families and the folders that were searched.
Ergebnis<Schriften> load_ui_fonts_from(const std::vector<std::filesystem::path>& folders);
Ergebnis<Schriften> load_ui_fonts();

}  // namespace quorvalen
