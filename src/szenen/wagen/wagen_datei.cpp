/*
 * Reads the car model file. It checks a fixed header with a four-byte magic and a version,
 * inflates the zlib body that follows, and requires exactly CAR_BODY_BYTES after inflation. The
 * body is parsed in order by a cursor that is checked before every read: parts, materials,
 * anchors, quantised vertices, part-relative indices and palette textures. The body box is checked
 * as soon as the parts are read, and part ranges before vertices are expanded. The indices are
 * checked against their parts last. Any failure returns an error message instead of a model.
 */
#include "szenen/wagen/wagen_datei.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "util/text_format.h"

namespace quorvalen {

namespace {

const char* const ZU_KURZ = "Daten des Wagens zu kurz";

// Inflates the zlib stream; bytes beyond `keep` are counted but not stored, so a stream that
// is far too long costs no memory.
Ergebnis<std::vector<std::uint8_t>> inflate_body(std::span<const std::uint8_t> stream, std::uint64_t keep,
                                                 std::uint64_t& inflated) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fehler("wagen.bin laesst sich nicht entpacken: zlib startet nicht");
  std::vector<std::uint8_t> body;
  // Output goes through a 64 KiB chunk per inflate call; only its first `keep` bytes overall are
  // copied into body.
  std::vector<std::uint8_t> chunk(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  std::size_t input_left = stream.size();
  inflated = 0;
  std::string reason;
  while (true) {
    if (z.avail_in == 0 && input_left > 0) {
      // avail_in is a 32-bit uInt, so the input is fed in slices of at most 1 GiB.
      const std::size_t feed = std::min<std::size_t>(input_left, 1u << 30);
      z.avail_in = static_cast<uInt>(feed);
      input_left -= feed;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    const int code = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - z.avail_out;
    // body never grows past keep, so the subtraction cannot wrap. For example, keep 100, body 90
    // and 65536 produced bytes store 10.
    const std::size_t stored = static_cast<std::size_t>(std::min<std::uint64_t>(produced, keep - body.size()));
    body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(stored));
    // The count includes discarded bytes, so the caller can tell a stream that is too long from
    // one of the right length.
    inflated += produced;
    if (code == Z_STREAM_END) break;
    // Z_BUF_ERROR with every input byte consumed means the stream ends early. With input still
    // left, the loop feeds the next slice and continues.
    if (code == Z_BUF_ERROR && z.avail_in == 0 && input_left == 0) {
      reason = "der Datenstrom bricht vor seinem Ende ab";
      break;
    }
    if (code != Z_OK && code != Z_BUF_ERROR) {
      // zlib's own message is preferred, and zError gives the generic text for the code.
      reason = z.msg != nullptr ? z.msg : zError(code);
      break;
    }
  }
  // inflateEnd runs on every path after a successful init, whether the inflate succeeded or
  // failed.
  inflateEnd(&z);
  if (!reason.empty()) return fehler("wagen.bin laesst sich nicht entpacken: " + reason);
  return body;
}

// A cursor over the body; every read is preceded by a check that the bytes are there.
class Leser {
 public:
  explicit Leser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The check is written as a subtraction so that pos_ + n cannot overflow. Because each read is
  // preceded by has(), pos_ stays within the span.
  bool has(std::uint64_t n) const { return n <= bytes_.size() - pos_; }
  std::size_t position() const { return pos_; }
  void skip(std::size_t n) { pos_ += n; }

  std::uint32_t u32() {
    std::uint32_t v;
    // memcpy avoids unaligned access and takes the bytes in host order.
    std::memcpy(&v, bytes_.data() + pos_, 4);
    pos_ += 4;
    return v;
  }
  float f32() { return std::bit_cast<float>(u32()); }
  // Separate statements make x, y, z follow the file order.
  Vec3 vec3() {
    const float x = f32();
    const float y = f32();
    return {x, y, f32()};
  }
  std::span<const std::uint8_t> bytes(std::size_t n) {
    // The result is a view into the body, not a copy.
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The two bytes are read little-endian regardless of host order.
std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// 0 maps to lo and 65535 to hi. For example, lo -0.3, hi 0.3 and q 32768 give about 0.000005.
float dequantise(float lo, float hi, std::uint16_t q) {
  const float fraction = static_cast<float>(q) / 65535.0f;
  const float product = (hi - lo) * fraction;
  return lo + product;
}

// A vertex record holds three u16 positions in the part's box (bytes 0 to 5), two signed
// octahedral normal components (6 to 9), two u16 uv values (10 to 13) and a material byte (14).
// The position is relative to the part's drehpunkt.
WagenEcke expand_vertex(const WagenTeil& teil, const std::uint8_t* p) {
  WagenEcke e;
  e.ort = {dequantise(teil.kasten_min.x, teil.kasten_max.x, u16_at(p)),
           dequantise(teil.kasten_min.y, teil.kasten_max.y, u16_at(p + 2)),
           dequantise(teil.kasten_min.z, teil.kasten_max.z, u16_at(p + 4))};
  e.normale =
      decode_octahedral_normal(static_cast<std::int16_t>(u16_at(p + 6)), static_cast<std::int16_t>(u16_at(p + 8)));
  e.uv = {static_cast<float>(u16_at(p + 10)) / 65535.0f, static_cast<float>(u16_at(p + 12)) / 65535.0f};
  e.material = p[14];
  return e;
}

std::string vec3_text(Vec3 v) {
  return "(" + shortest_decimal(v.x) + ", " + shortest_decimal(v.y) + ", " + shortest_decimal(v.z) + ")";
}

// The body's box sizes the fluid's height field over the parked car: it must be finite,
// ordered and no larger than a car.
Status check_body_box(const WagenTeil& body) {
  const Vec3 lo = body.kasten_min, hi = body.kasten_max;
  const float r = CAR_BODY_REACH_M;
  // Every comparison is false for NaN, so a box with any NaN fails.
  const bool car_sized = lo.x >= -r && lo.y >= -r && lo.z >= -r && hi.x <= r && hi.y <= r && hi.z <= r &&
                         lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;  // false for NaN as well
  if (car_sized) return {};
  return fehler("der Aufbau ist nicht wagengross: sein Kasten reicht von " + vec3_text(lo) + " bis " + vec3_text(hi) +
                " m, erlaubt sind " + shortest_decimal(r) + " m um seinen Drehpunkt");
}

// Each part's vertex and index range must lie inside the lists, checked before they are made.
Status check_part_ranges(const std::vector<WagenTeil>& teile, std::uint64_t vertex_count, std::uint64_t index_count) {
  // The sums are taken in 64 bits so that, for example, erste_ecke 4294967295 plus 2 vertices
  // cannot wrap to a small number and pass.
  for (std::size_t i = 0; i < teile.size(); ++i) {
    const WagenTeil& t = teile[i];
    if (std::uint64_t{t.erste_ecke} + t.ecken > vertex_count) {
      return fehler("Teil " + std::to_string(i) + ": seine Ecken " + std::to_string(t.erste_ecke) + " bis " +
                    std::to_string(std::uint64_t{t.erste_ecke} + t.ecken) + " reichen ueber die " +
                    std::to_string(vertex_count) + " Ecken hinaus");
    }
    if (std::uint64_t{t.erster_index} + t.indizes > index_count) {
      return fehler("Teil " + std::to_string(i) + ": seine Indizes " + std::to_string(t.erster_index) + " bis " +
                    std::to_string(std::uint64_t{t.erster_index} + t.indizes) + " reichen ueber die " +
                    std::to_string(index_count) + " Indizes hinaus");
    }
  }
  return {};
}

Status read_textures(Leser& leser, std::vector<WagenTextur>& texturen) {
  if (!leser.has(4)) return fehler(ZU_KURZ);
  const std::uint32_t count = leser.u32();
  // The stage draws with the paint and the wing texture; a file without both cannot be shown.
  if (count < 2) return fehler(std::to_string(count) + " Texturen, erwartet 2");
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!leser.has(8 + CAR_PALETTE_BYTES)) return fehler(ZU_KURZ);
    const std::uint32_t breite = leser.u32();
    const std::uint32_t hoehe = leser.u32();
    const auto palette = leser.bytes(CAR_PALETTE_BYTES);
    const std::uint64_t pixels = std::uint64_t{breite} * hoehe;
    // Limiting the count below 2^30 pixels bounds the four-bytes-per-pixel allocation. It is
    // checked before the has() test on the pixel bytes.
    if (pixels >= (std::uint64_t{1} << 30)) {
      return fehler("Textur " + std::to_string(k) + ": " + std::to_string(breite) + " x " + std::to_string(hoehe) +
                    " Bildpunkte sind zu viele");
    }
    if (!leser.has(pixels)) return fehler(ZU_KURZ);
    const auto indices = leser.bytes(pixels);
    WagenTextur t{breite, hoehe, std::vector<std::uint8_t>(pixels * 4)};
    std::uint8_t* out = t.pixel.data();
    // Each index byte selects three consecutive palette bytes, and alpha is always 255.
    for (const std::uint8_t i : indices) {
      out[0] = palette[3 * i];
      out[1] = palette[3 * i + 1];
      out[2] = palette[3 * i + 2];
      out[3] = 255;
      out += 4;
    }
    texturen.push_back(std::move(t));
  }
  return {};
}

}  // namespace

Vec3 decode_octahedral_normal(std::int16_t a, std::int16_t b) {
  // a and b map to -1..1, and z is what remains of the L1 norm. A negative z marks the lower
  // hemisphere, whose x and y were folded over the diagonals. For example, a = b = 32767 gives x =
  // y = 1 and z = -1, which unfolds to (0, 0, -1) after normalising.
  float x = static_cast<float>(a) / 32767.0f;
  float y = static_cast<float>(b) / 32767.0f;
  const float z = 1.0f - std::fabs(x) - std::fabs(y);
  if (z < 0) {
    const float sx = x < 0 ? -1.0f : 1.0f;
    const float sy = y < 0 ? -1.0f : 1.0f;
    const float folded_x = (1.0f - std::fabs(y)) * sx;
    y = (1.0f - std::fabs(x)) * sy;
    x = folded_x;
  }
  const Vec3 v{x, y, z};
  // The 1e-12 floor avoids dividing by zero for a zero vector.
  return (1.0f / std::max(length(v), 1e-12f)) * v;
}

Ergebnis<WagenModell> read_car_body(std::span<const std::uint8_t> body) {
  Leser leser(body);
  if (!leser.has(4)) return fehler(ZU_KURZ);
  const std::uint32_t part_count = leser.u32();
  if (part_count != CAR_PART_COUNT) {
    return fehler(std::to_string(part_count) + " Teile, erwartet " + std::to_string(CAR_PART_COUNT));
  }
  WagenModell modell;
  if (!leser.has(CAR_PART_COUNT * CAR_PART_RECORD_BYTES)) return fehler(ZU_KURZ);
  modell.teile.resize(CAR_PART_COUNT);
  for (WagenTeil& t : modell.teile) {
    t.drehpunkt = leser.vec3();
    t.kasten_min = leser.vec3();
    t.kasten_max = leser.vec3();
    t.erste_ecke = leser.u32();
    t.ecken = leser.u32();
    t.erster_index = leser.u32();
    t.indizes = leser.u32();
  }
  QV_VERSUCHE(check_body_box(modell.teile[wagen_teil::AUFBAU]));

  if (!leser.has(4)) return fehler(ZU_KURZ);
  const std::uint32_t material_count = leser.u32();
  // Record counts are multiplied in 64 bits so that a huge count from the file cannot wrap before
  // the length check.
  if (!leser.has(std::uint64_t{material_count} * CAR_MATERIAL_RECORD_BYTES)) return fehler(ZU_KURZ);
  modell.materialien.resize(material_count);
  for (WagenMaterial& m : modell.materialien) {
    for (float& c : m.farbe) c = leser.f32();
    m.metallisch = leser.f32();
    m.rauheit = leser.f32();
    m.leuchten = leser.vec3();
    m.textur = static_cast<std::int32_t>(leser.u32());
    m.rolle = leser.u32();
  }

  if (!leser.has(4)) return fehler(ZU_KURZ);
  const std::uint32_t anchor_count = leser.u32();
  if (!leser.has(std::uint64_t{anchor_count} * CAR_ANCHOR_RECORD_BYTES)) return fehler(ZU_KURZ);
  modell.anker.resize(anchor_count);
  for (WagenAnker& a : modell.anker) {
    a.ort = leser.vec3();
    a.richtung = leser.vec3();
    a.art = leser.u32();
  }

  if (!leser.has(8)) return fehler(ZU_KURZ);
  const std::uint32_t vertex_count = leser.u32();
  const std::uint32_t index_count = leser.u32();
  if (!leser.has(std::uint64_t{vertex_count} * CAR_VERTEX_RECORD_BYTES)) return fehler(ZU_KURZ);
  // Part ranges are checked before the vertex list is filled, so every write below stays inside
  // it. Vertices no part covers keep their default values.
  QV_VERSUCHE(check_part_ranges(modell.teile, vertex_count, index_count));
  const auto packed = leser.bytes(std::size_t{vertex_count} * CAR_VERTEX_RECORD_BYTES);
  modell.ecken.resize(vertex_count);
  for (const WagenTeil& t : modell.teile) {
    for (std::uint32_t k = t.erste_ecke; k < t.erste_ecke + t.ecken; ++k) {
      // Each vertex is dequantised with the box of the part that lists it; where two parts
      // overlap, the later one's result stays.
      modell.ecken[k] = expand_vertex(t, packed.data() + std::size_t{k} * CAR_VERTEX_RECORD_BYTES);
    }
  }

  if (!leser.has(std::uint64_t{index_count} * 4)) return fehler(ZU_KURZ);
  const auto index_bytes = leser.bytes(std::size_t{index_count} * 4);
  modell.indizes.resize(index_count);
  // Indices are copied in host byte order; the empty guard keeps memcpy away from a possibly null
  // data pointer.
  if (!index_bytes.empty()) std::memcpy(modell.indizes.data(), index_bytes.data(), index_bytes.size());

  // Bytes left over after the textures are not examined.
  QV_VERSUCHE(read_textures(leser, modell.texturen));

  for (const WagenTeil& t : modell.teile) {
    for (std::uint32_t k = t.erster_index; k < t.erster_index + t.indizes; ++k) {
      // Indices are relative to their part's first vertex, so each must be below that part's
      // vertex count. Index ranges were already checked against the list.
      if (modell.indizes[k] >= t.ecken) return fehler("ein Index zeigt aus seinem Teil heraus");
    }
  }
  return modell;
}

Ergebnis<WagenModell> read_car_file(std::span<const std::uint8_t> file) {
  // The header length is checked before the magic and version are read from it.
  if (file.size() < CAR_FILE_HEADER_BYTES) {
    return fehler("wagen.bin laesst sich nicht entpacken: die Datei ist kuerzer als ihr Kopf");
  }
  Leser kopf(file);
  if (std::memcmp(kopf.bytes(4).data(), CAR_FILE_MAGIC, 4) != 0) {
    return fehler("wagen.bin ist keine Wagendatei: sie beginnt nicht mit " + std::string(CAR_FILE_MAGIC, 4));
  }
  if (const std::uint32_t version = kopf.u32(); version != CAR_FILE_VERSION) {
    return fehler("wagen.bin hat das Format " + std::to_string(version) + ", erwartet " +
                  std::to_string(CAR_FILE_VERSION));
  }
  std::uint64_t inflated = 0;
  QV_WERT(const std::vector<std::uint8_t> body,
          inflate_body(file.subspan(CAR_FILE_HEADER_BYTES), CAR_BODY_BYTES, inflated));
  // Only an exact match passes: a short stream and an overlong one are both rejected.
  if (inflated != CAR_BODY_BYTES) {
    return fehler("entpackt " + std::to_string(inflated) + " Byte, erwartet " + std::to_string(CAR_BODY_BYTES));
  }
  return read_car_body(body);
}

}  // namespace quorvalen
