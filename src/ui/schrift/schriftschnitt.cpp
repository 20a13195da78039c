// One face loaded with FreeType: metrics, character maps, advances and outlines.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>

#include "ui/schrift/schrift.h"

namespace quorvalen {

// Owns one FreeType library and the face opened in it, and releases the face before the library
// that created it. It is held through a unique_ptr, so a moved Schriftschnitt keeps the same face,
// and the moved bytes_ vector keeps the buffer that face reads from.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// Starts every axis at its default and replaces only a "wght" axis, so any other axis stays at its
// default; without such an axis no coordinates are set. Coordinates are 16.16 fixed values: weight
// 600 becomes 600 × 65536 = 39321600 before the clamp.
void set_weight(FT_Face face, float weight) {
  FT_MM_Var* axes = nullptr;
  if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &axes) != 0) return;
  std::vector<FT_Fixed> coords(axes->num_axis);
  bool has_weight = false;
  for (FT_UInt i = 0; i < axes->num_axis; ++i) {
    const FT_Var_Axis& axis = axes->axis[i];
    coords[i] = axis.def;
    if (axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't')) {
      // FreeType keeps design coordinates within the axis; clamp as the font's own range says.
      const FT_Fixed wanted = static_cast<FT_Fixed>(weight * 65536.0f);
      coords[i] = std::clamp(wanted, axis.minimum, axis.maximum);
      has_weight = true;
    }
  }
  if (has_weight) FT_Set_Var_Design_Coordinates(face, axes->num_axis, coords.data());
  // Frees the axis description whether or not a weight axis was found.
  FT_Done_MM_Var(face->glyph->library, axes);
}

// add appends to the last contour, so a contour must already have been opened by the move-to
// callback; FreeType starts each contour with a move-to.
struct OutlineBuilder {
  GlyphOutline outline;
  void add(const FT_Vector* p, GlyphOutline::Kind kind) {
    outline.contours.back().push_back({static_cast<float>(p->x), static_cast<float>(p->y), kind});
  }
};

// The callbacks are, in FreeType's order, move-to, line-to, conic and cubic. A shift and delta of
// 0 pass the font-unit coordinates through unchanged, and each end point is stored as On after its
// control points.
const FT_Outline_Funcs OUTLINE_FUNCS = {
    [](const FT_Vector* to, void* user) {
      auto* b = static_cast<OutlineBuilder*>(user);
      b->outline.contours.emplace_back();
      b->add(to, GlyphOutline::Kind::On);
      return 0;
    },
    [](const FT_Vector* to, void* user) {
      static_cast<OutlineBuilder*>(user)->add(to, GlyphOutline::Kind::On);
      return 0;
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) {
      auto* b = static_cast<OutlineBuilder*>(user);
      b->add(control, GlyphOutline::Kind::Quadratic);
      b->add(to, GlyphOutline::Kind::On);
      return 0;
    },
    [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      auto* b = static_cast<OutlineBuilder*>(user);
      b->add(c1, GlyphOutline::Kind::Cubic);
      b->add(c2, GlyphOutline::Kind::Cubic);
      b->add(to, GlyphOutline::Kind::On);
      return 0;
    },
    0,
    0,
};

}  // namespace

// Defaulted here, where FreeTypeFace is complete, because unique_ptr needs the complete type to
// destroy it.
Schriftschnitt::Schriftschnitt(Schriftschnitt&&) noexcept = default;
Schriftschnitt& Schriftschnitt::operator=(Schriftschnitt&&) noexcept = default;
Schriftschnitt::~Schriftschnitt() = default;

std::optional<Schriftschnitt> Schriftschnitt::parse(std::vector<std::uint8_t> bytes, float weight) {
  Schriftschnitt font;
  font.bytes_ = std::move(bytes);
  font.face_ = std::make_unique<FreeTypeFace>();
  if (FT_Init_FreeType(&font.face_->library) != 0) return std::nullopt;
  // bytes_ already holds the data, so the memory FreeType reads lives as long as the face. Any
  // early return destroys the partly built FreeTypeFace.
  if (FT_New_Memory_Face(font.face_->library, font.bytes_.data(), static_cast<FT_Long>(font.bytes_.size()), 0,
                         &font.face_->face) != 0) {
    return std::nullopt;
  }
  FT_Face face = font.face_->face;
  // A zero em size would make face_scale divide by zero.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return std::nullopt;
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    // A variation-sequence map (format 14) maps no single characters.
    if (map->encoding == FT_ENCODING_UNICODE && FT_Get_CMap_Format(map) != 14) font.unicode_maps_.push_back(i);
  }
  FT_ULong kern_size = 0;
  // The first call only asks for the size. If the read fails, the table is emptied, so
  // collect_kern_subtables finds no subtables.
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &kern_size) == 0 && kern_size > 0) {
    font.kern_table_.resize(kern_size);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, font.kern_table_.data(), &kern_size) != 0) font.kern_table_.clear();
  }
  font.collect_kern_subtables();
  set_weight(face, weight);
  font.units_per_em_ = face->units_per_EM;
  font.ascender_ = face->ascender;
  font.descender_ = face->descender;
  return font;
}

// Tries the Unicode maps in order and switches FreeType's selected map only when it differs from
// the cached one. A map that cannot be selected is skipped, and an index above 0xFFFF counts as
// missing, so the next map is tried.
std::uint16_t Schriftschnitt::glyph_index(char32_t c) const {
  FT_Face face = face_->face;
  for (int i : unicode_maps_) {
    if (i != selected_map_) {
      if (FT_Set_Charmap(face, face->charmaps[i]) != 0) continue;
      selected_map_ = i;
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph != 0 && glyph <= 0xFFFF) return static_cast<std::uint16_t>(glyph);
  }
  return 0;
}

std::int32_t Schriftschnitt::advance(std::uint16_t glyph) const {
  FT_Fixed value = 0;
  if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &value) != 0) return 0;
  return static_cast<std::int32_t>(value);
}

std::optional<GlyphOutline> Schriftschnitt::outline(std::uint16_t glyph) const {
  FT_Face face = face_->face;
  // NO_SCALE yields font units, the same units as advance and the kern values.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  FT_Outline& source = face->glyph->outline;
  if (source.n_contours <= 0 || source.n_points <= 0) return std::nullopt;
  OutlineBuilder builder;
  if (FT_Outline_Decompose(&source, &OUTLINE_FUNCS, &builder) != 0) return std::nullopt;
  FT_BBox box;
  // The control box covers control points too, which gives the bounding box of all points that
  // GlyphOutline promises.
  FT_Outline_Get_CBox(&source, &box);
  builder.outline.x_min = static_cast<float>(box.xMin);
  builder.outline.y_min = static_cast<float>(box.yMin);
  builder.outline.x_max = static_cast<float>(box.xMax);
  builder.outline.y_max = static_cast<float>(box.yMax);
  return std::move(builder.outline);
}

}  // namespace quorvalen
