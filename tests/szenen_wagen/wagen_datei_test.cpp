// The car file reader: the embedded file's structure, and damaged copies refused with their
// reason before anything is expanded.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "szenen/wagen/wagen_datei.h"
#include "wagenbau/datei.h"
#include "wagenbau/masse.h"

namespace quorvalen {
namespace {

using wagenbau::Bauteil;
using wagenbau::Palettenbild;

// Skips the 12-byte header (magic and two 32-bit words). The 16 spare bytes let a body slightly
// longer than a car still inflate, so its length can be checked. A larger one fails uncompress.
std::vector<std::uint8_t> inflate_all(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> body(CAR_BODY_BYTES + 16);
  uLongf size = static_cast<uLongf>(body.size());
  EXPECT_EQ(uncompress(body.data(), &size, file.data() + 12, static_cast<uLong>(file.size() - 12)), Z_OK);
  body.resize(size);
  return body;
}

// Writes "QVW1", version 1 and the body length in front of a level-1 deflate stream. compressBound
// gives the room the stream can need, and the resize trims it to its real size.
std::vector<std::uint8_t> deflate_file(const std::vector<std::uint8_t>& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::vector<std::uint8_t> file(12 + size);
  EXPECT_EQ(compress2(file.data() + 12, &size, body.data(), static_cast<uLong>(body.size()), 1), Z_OK);
  file.resize(12 + size);
  std::memcpy(file.data(), "QVW1", 4);
  const std::uint32_t words[2] = {1, static_cast<std::uint32_t>(body.size())};
  std::memcpy(file.data() + 4, words, 8);
  return file;
}

// Goes through memcpy, so offsets need no 4-byte alignment.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put_vec3(std::vector<std::uint8_t>& b, std::size_t at, Vec3 v) {
  const float xyz[3] = {v.x, v.y, v.z};
  std::memcpy(b.data() + at, xyz, 12);
}

// Where the body part keeps its box in any body.
constexpr std::size_t BODY_BOX_MIN_AT = 4 + 12;
// The body box max lies 12 bytes after its min, inside the first part record after the 4-byte part
// count.
constexpr std::size_t BODY_BOX_MAX_AT = 4 + 24;

// Offsets follow from the counts: 4 + 9 × 52 = 472 for 23 materials, and 476 + 23 × 44 = 1488 for
// 6 anchors. 1492 + 6 × 28 = 1660 holds the vertex and index counts. 1668 + 116413 × 16 + 458808 ×
// 4 = 3699508 holds the texture count. The first texture's 8-byte size, 768-byte palette and 4096²
// index bytes end at 20477504.
TEST(EmbeddedCarFile, HasTheTabledStructureAtItsOffsets) {
  const std::vector<std::uint8_t> body = inflate_all(embedded_car_file());
  ASSERT_EQ(body.size(), CAR_BODY_BYTES);
  EXPECT_EQ(u32_at(body, 0), 9u);
  EXPECT_EQ(u32_at(body, 472), 23u);
  EXPECT_EQ(u32_at(body, 1488), 6u);
  EXPECT_EQ(u32_at(body, 1660), 116'413u);
  EXPECT_EQ(u32_at(body, 1664), 458'808u);
  EXPECT_EQ(u32_at(body, 3'699'508), 2u);
  EXPECT_EQ(u32_at(body, 3'699'512), 4096u);
  EXPECT_EQ(u32_at(body, 20'477'504), 2048u);
  // Each texture uses 253 and 254 of its palette entries.
  for (const auto& [offset, side, used] : {std::tuple{3'699'512u, 4096u, 253u}, std::tuple{20'477'504u, 2048u, 254u}}) {
    // Steps past width, height and the 256 × 3-byte palette to the palette indices.
    const auto first = body.begin() + offset + 8 + 768;
    const std::set<std::uint8_t> entries(first, first + static_cast<std::ptrdiff_t>(side) * side);
    EXPECT_EQ(entries.size(), used);
  }
}

// Parts lie back to back: each part's first vertex and first index are the sums of the counts
// before it. For example, 94624 + 5443 + 5477 + 5276 + 5281 + 4 × 78 = 116413 vertices in all.
TEST(EmbeddedCarFile, ReadsAsTheTabledModel) {
  auto modell = read_car_model();
  ASSERT_TRUE(modell.ok()) << modell.fehler();
  ASSERT_EQ(modell->teile.size(), 9u);
  const std::uint32_t vertices[9] = {94'624, 5'443, 5'477, 5'276, 5'281, 78, 78, 78, 78};
  const std::uint32_t indices[9] = {382'584, 18'852, 18'852, 18'852, 18'852, 204, 204, 204, 204};
  std::uint32_t next_vertex = 0, next_index = 0;
  for (int p = 0; p < 9; ++p) {
    const WagenTeil& t = modell->teile[p];
    EXPECT_EQ(t.ecken, vertices[p]) << p;
    EXPECT_EQ(t.indizes, indices[p]) << p;
    EXPECT_EQ(t.erste_ecke, next_vertex) << p;
    EXPECT_EQ(t.erster_index, next_index) << p;
    next_vertex += t.ecken;
    next_index += t.indizes;
    // The largest index of every part is its last vertex.
    std::uint32_t largest = 0;
    // A part's indices count from its own first vertex, so the largest one is its vertex count
    // minus one.
    for (std::uint32_t k = 0; k < t.indizes; ++k) largest = std::max(largest, modell->indizes[t.erster_index + k]);
    EXPECT_EQ(largest, t.ecken - 1) << p;
    // Parts 5 to 8 share their pivots with parts 1 to 4.
    if (p >= 5) {
      EXPECT_EQ(t.drehpunkt, modell->teile[p - 4].drehpunkt) << p;
    }
  }
  EXPECT_EQ(modell->teile[1].drehpunkt, (Vec3{0.798f, 0.325f, 1.2295f}));
  EXPECT_EQ(modell->teile[4].kasten_min, (Vec3{-0.1831f, -0.3554f, -0.3554f}));
  EXPECT_EQ(modell->ecken.size(), 116'413u);
  ASSERT_EQ(modell->materialien.size(), 23u);
  EXPECT_EQ(modell->materialien[14].rolle, rolle::R_BREMS);
  EXPECT_EQ(modell->materialien[18].leuchten, (Vec3{12, 11.64f, 11.04f}));
  EXPECT_EQ(modell->materialien[5].textur, 1);
  ASSERT_EQ(modell->anker.size(), 6u);
  EXPECT_EQ(modell->anker[0].ort, (Vec3{0.7995f, 0.658f, 1.8957f}));
  ASSERT_EQ(modell->texturen.size(), 2u);
  EXPECT_EQ(modell->texturen[0].pixel.size(), 4096u * 4096 * 4);
  EXPECT_EQ(modell->texturen[1].hoehe, 2048u);
}

// A small model through the generator's own writer: nine one-triangle parts, two materials,
// one anchor, two 2 x 2 textures.
std::vector<std::uint8_t> small_body(std::uint32_t materials = 2, std::uint32_t anchors = 1) {
  std::vector<Bauteil> teile(9);
  for (Bauteil& t : teile) {
    t.mass.kasten_min = {-1, -2, -3};
    t.mass.kasten_max = {1, 2, 3};
    // Every vertex starts at the box's upper corner; the next line moves the first to the lower
    // corner.
    for (int k = 0; k < 3; ++k) t.netz.ecken.push_back({{1, 2, 3}, {0, 1, 0}, 1, {0.5f, 0.25f}});
    t.netz.ecken[0].ort = {-1, -2, -3};
    t.netz.indizes = {0, 1, 2};
  }
  Palettenbild texture;
  texture.breite = texture.hoehe = 2;
  // Bytes 3 to 5 are palette entry 1, so index 1 reads as red 200 and index 0 as black.
  texture.palette[3] = 200;
  texture.indizes = {0, 1, 1, 0};
  return wagenbau::pack_body(teile, std::vector<WagenMaterial>(materials), std::vector<WagenAnker>(anchors),
                             {texture, texture});
}

// Where the small body keeps its counts (two materials, one anchor, 27 vertices, 27 indices).
constexpr std::size_t VERTEX_COUNT_AT = 4 + 9 * 52 + 4 + 2 * 44 + 4 + 28;
// The vertex list follows the two 4-byte counts.
constexpr std::size_t VERTICES_AT = VERTEX_COUNT_AT + 8;
// Each vertex takes 16 bytes and each index 4.
constexpr std::size_t INDICES_AT = VERTICES_AT + 27 * 16;
constexpr std::size_t TEXTURES_AT = INDICES_AT + 27 * 4;

TEST(CarBody, ExpandsVerticesAndTextures) {
  auto modell = read_car_body(small_body());
  ASSERT_TRUE(modell.ok()) << modell.fehler();
  EXPECT_EQ(modell->ecken[0].ort, (Vec3{-1, -2, -3}));  // quantised 0: the box's lower corner
  EXPECT_EQ(modell->ecken[1].ort, (Vec3{1, 2, 3}));     // quantised 65535: its upper corner
  EXPECT_EQ(modell->ecken[1].material, 1u);
  EXPECT_EQ(modell->ecken[1].normale, (Vec3{0, 1, 0}));
  // Nine parts of three vertices each put part 8's first vertex at 8 × 3 = 24.
  EXPECT_EQ(modell->teile[8].erste_ecke, 24u);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_EQ(modell->texturen[1].pixel, expected);
}

TEST(CarBody, AcceptsNoMaterialsAndNoAnchors) {
  auto modell = read_car_body(small_body(0, 0));
  ASSERT_TRUE(modell.ok()) << modell.fehler();
  EXPECT_TRUE(modell->materialien.empty());
  EXPECT_TRUE(modell->anker.empty());
}

// One damage applied to a fresh small body, with the exact refusal message expected.
struct Schaden {
  const char* name;
  void (*damage)(std::vector<std::uint8_t>&);
  const char* reason;
};

// Offset 4 + k × 52 starts part k's record. The vertex case writes 26 into part 8's record at 36,
// and with 3 vertices they would span 26 to 29 of 27. The index case writes 0xfffffff0 into part
// 3's record at 48; from its first index 9 the end reads 9 + 4294967280 = 4294967289. INDICES_AT +
// 4 is the first part's second index, and 3 equals its vertex count.
TEST(CarBody, RefusesDamagedCopiesWithTheirReason) {
  const Schaden cases[] = {
      {"eight parts", [](auto& b) { put_u32(b, 0, 8); }, "8 Teile, erwartet 9"},
      {"empty", [](auto& b) { b.clear(); }, "Daten des Wagens zu kurz"},
      {"ends inside the parts", [](auto& b) { b.resize(300); }, "Daten des Wagens zu kurz"},
      {"material count past the end", [](auto& b) { put_u32(b, 472, 0x7fffffff); }, "Daten des Wagens zu kurz"},
      {"vertex count past the end", [](auto& b) { put_u32(b, VERTEX_COUNT_AT, 0xffffffff); },
       "Daten des Wagens zu kurz"},
      {"index count past the end", [](auto& b) { put_u32(b, VERTEX_COUNT_AT + 4, 0x40000000); },
       "Daten des Wagens zu kurz"},
      {"part's vertices past the list", [](auto& b) { put_u32(b, 4 + 8 * 52 + 36, 26); },
       "Teil 8: seine Ecken 26 bis 29 reichen ueber die 27 Ecken hinaus"},
      {"part's indices past the list", [](auto& b) { put_u32(b, 4 + 3 * 52 + 48, 0xfffffff0); },
       "Teil 3: seine Indizes 9 bis 4294967289 reichen ueber die 27 Indizes hinaus"},
      {"index equal to the part's vertex count", [](auto& b) { put_u32(b, INDICES_AT + 4, 3); },
       "ein Index zeigt aus seinem Teil heraus"},
      {"ends inside the last texture", [](auto& b) { b.pop_back(); }, "Daten des Wagens zu kurz"},
      {"no texture", [](auto& b) { put_u32(b, TEXTURES_AT, 0); }, "0 Texturen, erwartet 2"},
      // 65536 x 65536 wraps to 0 in 32 bits; in 64 bits it is far too many pixels.
      {"texture size past 32 bits",
       [](auto& b) {
         // 65536 × 65536 is 2^32, which is 0 in 32 bits. The reader must still refuse the size.
         put_u32(b, TEXTURES_AT + 4, 65536);
         put_u32(b, TEXTURES_AT + 8, 65536);
       },
       "Textur 0: 65536 x 65536 Bildpunkte sind zu viele"},
  };
  for (const Schaden& c : cases) {
    std::vector<std::uint8_t> body = small_body();
    c.damage(body);
    auto modell = read_car_body(body);
    ASSERT_FALSE(modell.ok()) << c.name;
    EXPECT_EQ(modell.fehler(), c.reason) << c.name;
  }
}

// deflate_file writes the wrong length into the header. The message still expects 24672584, so the
// inflated size is checked against the fixed car size.
TEST(CarFile, RefusesABodyOfAnotherLengthOrABrokenStream) {
  std::vector<std::uint8_t> body = inflate_all(embedded_car_file());
  body.pop_back();
  EXPECT_EQ(read_car_file(deflate_file(body)).fehler(), "entpackt 24672583 Byte, erwartet 24672584");
  body.push_back(0);
  body.push_back(0);
  EXPECT_EQ(read_car_file(deflate_file(body)).fehler(), "entpackt 24672585 Byte, erwartet 24672584");

  const auto whole = embedded_car_file();
  // 5000 bytes end inside the deflate stream.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 5000);
  EXPECT_EQ(read_car_file(cut).fehler(),
            "wagen.bin laesst sich nicht entpacken: der Datenstrom bricht vor seinem Ende ab");
  std::vector<std::uint8_t> garbled(whole.begin(), whole.end());
  // Byte 12 is the first byte of the stream, so flipping it breaks the stream. Only the message
  // prefix is checked, since zlib's own wording follows.
  garbled[12] ^= 0xff;
  EXPECT_EQ(read_car_file(garbled).fehler().rfind("wagen.bin laesst sich nicht entpacken: ", 0), 0u);
  // Five bytes cannot hold the 12-byte header.
  EXPECT_EQ(read_car_file(std::vector<std::uint8_t>(5)).fehler(),
            "wagen.bin laesst sich nicht entpacken: die Datei ist kuerzer als ihr Kopf");
}

struct KaputteDatei {
  const char* name;
  void (*damage_file)(std::vector<std::uint8_t>&);  // the header of the embedded file
  void (*damage_body)(std::vector<std::uint8_t>&);  // its inflated body, deflated again
  // Exactly one of the two damage functions is set in each case.
  std::string reason;
};

// Box cases: the reader refuses a box beyond 4 m from the pivot, a NaN in it, and a minimum above
// its maximum (x 2 against 1.017). Each message prints both corners.
TEST(CarFile, RefusesAForeignHeaderOrABodyLargerThanACar) {
  const KaputteDatei cases[] = {
      {"another magic", [](auto& f) { std::memcpy(f.data(), "XXXX", 4); }, nullptr,
       "wagen.bin ist keine Wagendatei: sie beginnt nicht mit QVW1"},
      {"version 99", [](auto& f) { put_u32(f, 4, 99); }, nullptr, "wagen.bin hat das Format 99, erwartet 1"},
      {"version 0", [](auto& f) { put_u32(f, 4, 0); }, nullptr, "wagen.bin hat das Format 0, erwartet 1"},
      {"body of plus or minus 1000 m", nullptr,
       [](auto& b) {
         put_vec3(b, BODY_BOX_MIN_AT, {-1000, -1000, -1000});
         put_vec3(b, BODY_BOX_MAX_AT, {1000, 1000, 1000});
       },
       "der Aufbau ist nicht wagengross: sein Kasten reicht von (-1000, -1000, -1000) bis (1000, 1000, 1000) m, "
       "erlaubt sind 4 m um seinen Drehpunkt"},
      {"body 4.5 m long", nullptr,
       [](auto& b) {
         put_vec3(b, BODY_BOX_MAX_AT, {1, 1.5f, 4.5f});
       },
       "der Aufbau ist nicht wagengross: sein Kasten reicht von (-1.017, 0.0148, -2.3975) bis (1, 1.5, 4.5) m, "
       "erlaubt sind 4 m um seinen Drehpunkt"},
      {"body box without a number", nullptr,
       [](auto& b) {
         put_vec3(b, BODY_BOX_MIN_AT, {-1, std::numeric_limits<float>::quiet_NaN(), -2});
       },
       "der Aufbau ist nicht wagengross: sein Kasten reicht von (-1, NaN, -2) bis (1.017, 1.3792, 2.31) m, "
       "erlaubt sind 4 m um seinen Drehpunkt"},
      {"body box inside out", nullptr,
       [](auto& b) {
         put_vec3(b, BODY_BOX_MIN_AT, {2, 0, -2});
       },
       "der Aufbau ist nicht wagengross: sein Kasten reicht von (2, 0, -2) bis (1.017, 1.3792, 2.31) m, "
       "erlaubt sind 4 m um seinen Drehpunkt"},
  };
  const auto embedded = embedded_car_file();
  for (const KaputteDatei& c : cases) {
    std::vector<std::uint8_t> file(embedded.begin(), embedded.end());
    // Body damage runs first, because deflate_file writes a new header. Header damage then lands
    // on top of it.
    if (c.damage_body) {
      std::vector<std::uint8_t> body = inflate_all(embedded);
      c.damage_body(body);
      file = deflate_file(body);
    }
    if (c.damage_file) c.damage_file(file);
    auto modell = read_car_file(file);
    ASSERT_FALSE(modell.ok()) << c.name;
    EXPECT_EQ(modell.fehler(), c.reason) << c.name;
  }
}

TEST(OctahedralNormal, DecodesTheCorners) {
  EXPECT_EQ(decode_octahedral_normal(0, 0), (Vec3{0, 0, 1}));
  EXPECT_EQ(decode_octahedral_normal(32767, 0), (Vec3{1, 0, 0}));
  const Vec3 back = decode_octahedral_normal(-32767, -32767);
  EXPECT_EQ(back, (Vec3{0, 0, -1}));
  // The back corner folds to -0 in x and y, not +0.
  EXPECT_TRUE(std::signbit(back.x) && std::signbit(back.y));  // folded to -0
  // What the generator writes comes back within the 16-bit precision.
  for (const Vec3 n : {Vec3{0.6f, 0.8f, 0}, Vec3{-0.48f, 0.6f, -0.64f}, Vec3{0, -1, 0}}) {
    // Round trip through the generator's encoder, within 16-bit precision.
    const auto packed = wagenbau::encode_octahedral_normal(n);
    const Vec3 back_again = decode_octahedral_normal(packed[0], packed[1]);
    EXPECT_NEAR(back_again.x, n.x, 1e-4f);
    EXPECT_NEAR(back_again.y, n.y, 1e-4f);
    EXPECT_NEAR(back_again.z, n.z, 1e-4f);
  }
}

}  // namespace
}  // namespace quorvalen
