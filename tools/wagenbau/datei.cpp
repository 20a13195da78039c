/*
 * Serialises the car's parts, materials, anchors and palette textures into one little-endian byte
 * body, then wraps it zlib-compressed behind a file header. pack_body first writes each part's
 * pivot, box and its running vertex and index offsets, then materials and anchors, the totals, all
 * vertices part after part, all indices and the textures. Vertex positions are quantised to 16
 * bits inside their part's box, which build_body clamps them into.
 */
#include "wagenbau/datei.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "szenen/wagen/wagen_datei.h"

namespace quorvalen::wagenbau {

namespace {

class Schreiber {
 public:
  // Little-endian: 0x0000010A is written as 0A 01 00 00. f32 writes the float's IEEE bits the same
  // way.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void vec3(Vec3 v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  std::vector<std::uint8_t> bytes;
};

std::uint16_t quantise(float value, float lo, float hi) {
  // Maps lo..hi onto 0..65535, clamping values outside; an empty or inverted range gives 0.
  // Halfway gives lround(32767.5) = 32768.
  const float f = hi > lo ? (value - lo) / (hi - lo) : 0;
  return static_cast<std::uint16_t>(std::clamp(std::lround(f * 65535.0f), 0L, 65535L));
}

}  // namespace

std::array<std::int16_t, 2> encode_octahedral_normal(Vec3 n) {
  // Projects the normal onto the octahedron |x| + |y| + |z| = 1 and folds the lower half over the
  // diagonals. A zero vector gives (0, 0), and (0, 0, -1) folds to (1, 1), written as (32767,
  // 32767).
  const float sum = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z);
  float x = sum > 0 ? n.x / sum : 0;
  float y = sum > 0 ? n.y / sum : 0;
  if (n.z < 0) {
    // A zero coordinate counts as positive when folding.
    const float fx = (1 - std::fabs(y)) * (x < 0 ? -1.0f : 1.0f);
    y = (1 - std::fabs(x)) * (y < 0 ? -1.0f : 1.0f);
    x = fx;
  }
  auto word = [](float v) { return static_cast<std::int16_t>(std::clamp(std::lround(v * 32767.0f), -32767L, 32767L)); };
  return {word(x), word(y)};
}

std::vector<std::uint8_t> pack_body(const std::vector<Bauteil>& teile, const std::vector<WagenMaterial>& materialien,
                                    const std::vector<WagenAnker>& anker, const std::vector<Palettenbild>& texturen) {
  Schreiber s;
  s.u32(static_cast<std::uint32_t>(teile.size()));
  // Offsets count vertices and indices over all earlier parts, so each part's range follows the
  // one before it.
  std::uint32_t first_vertex = 0, first_index = 0;
  for (const Bauteil& t : teile) {
    s.vec3(t.mass.drehpunkt);
    s.vec3(t.mass.kasten_min);
    s.vec3(t.mass.kasten_max);
    const auto vertices = static_cast<std::uint32_t>(t.netz.ecken.size());
    const auto indices = static_cast<std::uint32_t>(t.netz.indizes.size());
    s.u32(first_vertex);
    s.u32(vertices);
    s.u32(first_index);
    s.u32(indices);
    first_vertex += vertices;
    first_index += indices;
  }
  s.u32(static_cast<std::uint32_t>(materialien.size()));
  for (const WagenMaterial& m : materialien) {
    for (const float c : m.farbe) s.f32(c);
    s.f32(m.metallisch);
    s.f32(m.rauheit);
    s.vec3(m.leuchten);
    s.u32(static_cast<std::uint32_t>(m.textur));
    s.u32(m.rolle);
  }
  s.u32(static_cast<std::uint32_t>(anker.size()));
  for (const WagenAnker& a : anker) {
    s.vec3(a.ort);
    s.vec3(a.richtung);
    s.u32(a.art);
  }
  // Totals, which equal the sums of the per-part counts.
  s.u32(first_vertex);
  s.u32(first_index);
  for (const Bauteil& t : teile) {
    const Vec3 lo = t.mass.kasten_min, hi = t.mass.kasten_max;
    for (const Ecke& e : t.netz.ecken) {
      s.u16(quantise(e.ort.x, lo.x, hi.x));
      s.u16(quantise(e.ort.y, lo.y, hi.y));
      s.u16(quantise(e.ort.z, lo.z, hi.z));
      const auto n = encode_octahedral_normal(e.normale);
      // The signed words are written as their 16-bit patterns.
      s.u16(static_cast<std::uint16_t>(n[0]));
      s.u16(static_cast<std::uint16_t>(n[1]));
      s.u16(quantise(e.uv.x, 0, 1));
      s.u16(quantise(e.uv.y, 0, 1));
      // 16 bytes a vertex: three position words, two normal words, two uv words, the material cut
      // to a byte and one zero pad byte.
      s.bytes.push_back(static_cast<std::uint8_t>(e.material));
      s.bytes.push_back(0);
    }
  }
  for (const Bauteil& t : teile) {
    for (const std::uint32_t i : t.netz.indizes) s.u32(i);
  }
  s.u32(static_cast<std::uint32_t>(texturen.size()));
  for (const Palettenbild& b : texturen) {
    s.u32(b.breite);
    s.u32(b.hoehe);
    s.bytes.insert(s.bytes.end(), b.palette.begin(), b.palette.end());
    s.bytes.insert(s.bytes.end(), b.indizes.begin(), b.indizes.end());
  }
  return s.bytes;
}

Ergebnis<std::vector<std::uint8_t>> pack_file(const std::vector<std::uint8_t>& body) {
  uLongf packed_size = compressBound(static_cast<uLong>(body.size()));
  // The header space comes first; compress2 writes after it and shortens packed_size to what it
  // used.
  std::vector<std::uint8_t> out(CAR_FILE_HEADER_BYTES + packed_size);
  const int code =
      compress2(out.data() + CAR_FILE_HEADER_BYTES, &packed_size, body.data(), static_cast<uLong>(body.size()), 9);
  if (code != Z_OK) return fehler(std::string("zlib packt den Wagen nicht: ") + zError(code));
  out.resize(CAR_FILE_HEADER_BYTES + packed_size);
  // Header: the 4 magic bytes, then the version and the uncompressed body size as little-endian
  // words in bytes 4 to 11.
  std::copy(CAR_FILE_MAGIC, CAR_FILE_MAGIC + 4, out.begin());
  const std::uint32_t words[2] = {CAR_FILE_VERSION, static_cast<std::uint32_t>(body.size())};
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < 4; ++i) out[4 + 4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
  }
  return out;
}

}  // namespace quorvalen::wagenbau
