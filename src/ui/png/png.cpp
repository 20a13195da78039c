/*
 * Decodes a PNG held in memory into 8-bit RGBA rows. walk_chunks collects the header and joins
 * every IDAT body. decode_png checks the header and computes the exact size of the filtered data.
 * inflate_limited unpacks into exactly that many bytes and fails on more or fewer. Each row is
 * then restored by unfilter_png_rows against the row restored before it, and RGB rows gain an
 * opaque alpha byte.
 */
#include "ui/png/png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

namespace {

constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Upper bound on width times height; a header above it is refused before any buffer is sized from
// it.
constexpr std::uint64_t MAX_PIXELS = 67'108'864;

std::uint32_t big_endian(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t interlace = 0;
};

struct Chunks {
  std::optional<Header> header;
  std::string compressed;  // every IDAT in file order
};

Ergebnis<Chunks> walk_chunks(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  Chunks chunks;
  std::uint64_t offset = 8;
  // decode_png has already made sure the file holds at least 20 bytes, so offset 8 never lies past
  // the end; a tail shorter than a chunk's 12 framing bytes ends the walk.
  while (bytes.size() - offset >= 12) {
    const std::uint64_t n = big_endian(data + offset);
    const std::string_view type = bytes.substr(offset + 4, 4);
    // The length is a 32-bit field held in 64 bits, so this sum cannot overflow, and a body or
    // trailer running past the end fails before anything is read from it.
    if (offset + 8 + n + 4 > bytes.size()) return fehler("Block reicht ueber das Dateiende");
    const unsigned char* body = data + offset + 8;
    if (type == "IHDR") {
      if (n < 13) return fehler("IHDR zu kurz");
      // A later IHDR overwrites an earlier one; chunk types other than IHDR, IDAT and IEND are
      // stepped over unread.
      chunks.header = Header{big_endian(body), big_endian(body + 4), body[8], body[9], body[12]};
    } else if (type == "IDAT") {
      chunks.compressed.append(reinterpret_cast<const char*>(body), n);
    } else if (type == "IEND") {
      break;
    }
    // Moves past the length, the type, the body and the four-byte trailer.
    offset += 8 + n + 4;
  }
  return chunks;
}

const char* zlib_status_name(int status) {
  switch (status) {
    case Z_OK: return "Z_OK";
    case Z_STREAM_END: return "Z_STREAM_END";
    case Z_NEED_DICT: return "Z_NEED_DICT";
    case Z_DATA_ERROR: return "Z_DATA_ERROR";
    case Z_MEM_ERROR: return "Z_MEM_ERROR";
    case Z_BUF_ERROR: return "Z_BUF_ERROR";
    default: return "Z_STREAM_ERROR";
  }
}

struct Inflated {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t size = 0;
};

// Inflates the zlib stream into `limit` bytes at most; a stream with more output, a broken
// or an unfinished one is the codec's failure. The buffer is not cleared first, so memory
// that the stream never reaches is never touched.
Ergebnis<Inflated> inflate_limited(const std::string& compressed, std::uint64_t limit) {
  // Sized to the exact filtered size, so output beyond the rows can never be written.
  Inflated out{std::make_unique_for_overwrite<std::uint8_t[]>(limit), 0};
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return fehler("IDAT laesst sich nicht entpacken: zlib nicht bereit");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.next_out = out.bytes.get();
  std::uint64_t in_left = compressed.size();
  std::uint64_t out_left = limit;
  int status = Z_OK;
  std::string problem;
  // zlib counts in 32-bit units, so large buffers are handed over in steps.
  while (true) {
    // Each pass offers at most 2^30 bytes either way, which fits zlib's 32-bit counters; the
    // 64-bit totals are lowered only by what inflate really consumed or produced.
    const uInt in_step = static_cast<uInt>(std::min<std::uint64_t>(in_left, 1u << 30));
    const uInt out_step = static_cast<uInt>(std::min<std::uint64_t>(out_left, 1u << 30));
    stream.avail_in = in_step;
    stream.avail_out = out_step;
    status = inflate(&stream, Z_NO_FLUSH);
    in_left -= in_step - stream.avail_in;
    out_left -= out_step - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      problem = stream.msg ? stream.msg : "";
      break;
    }
    // With the buffer full, a one-byte probe tells the cases apart: the stream must end without
    // writing the probe byte. Any byte it writes turns into a failure reporting more data than the
    // rows hold.
    if (out_left == 0) {
      // The rows are complete; anything the stream still holds is more than they need.
      unsigned char probe;
      stream.next_out = &probe;
      stream.avail_out = 1;
      stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(in_left, 1u << 30));
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END && stream.avail_out == 1) break;
      status = status == Z_OK || status == Z_STREAM_END ? Z_BUF_ERROR : status;
      problem = stream.avail_out == 0 ? "mehr Daten als die Zeilen fassen" : (stream.msg ? stream.msg : "");
      break;
    }
    // Z_BUF_ERROR with no input left means the stream stopped before its end marker; without this
    // check the loop would keep calling inflate with nothing to give it.
    if (in_left == 0 && stream.avail_in == 0 && status == Z_BUF_ERROR) {
      problem = "Datenstrom endet vorzeitig";
      break;
    }
  }
  const std::uint64_t produced = limit - out_left;
  inflateEnd(&stream);
  // The report gives zlib's status name, its message if it has one, and how many bytes came out.
  if (status != Z_STREAM_END) {
    std::string report = "IDAT laesst sich nicht entpacken: ";
    report += zlib_status_name(status);
    if (!problem.empty()) report += " (" + problem + ")";
    report += ", " + std::to_string(produced) + " Byte ausgegeben";
    return fehler(report);
  }
  out.size = produced;
  return out;
}

// Predicts from the neighbour nearest to left + up - upper_left, ties going to left, then up. left
// 10, up 20, upper_left 15 gives p = 15, distances 5, 5 and 0, so upper_left.
std::uint8_t paeth(std::uint8_t left, std::uint8_t up, std::uint8_t upper_left) {
  const int p = int{left} + up - upper_left;
  const int pa = std::abs(p - left);
  const int pb = std::abs(p - up);
  const int pc = std::abs(p - upper_left);
  if (pa <= pb && pa <= pc) return left;
  if (pb <= pc) return up;
  return upper_left;
}

}  // namespace

Status unfilter_png_rows(std::uint8_t filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> previous,
                         std::size_t bpp) {
  // Filter 0 leaves the row as it is and falls to the default case; only values above 4 are
  // refused.
  if (filter > 4) return fehler("unbekannter Zeilenfilter " + std::to_string(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Bytes of the first pixel have no left neighbour and use 0, as does the all-zero previous row
    // of the first line.
    const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
    const std::uint8_t up = previous[i];
    const std::uint8_t upper_left = i >= bpp ? previous[i - bpp] : 0;
    switch (filter) {
      case 1: row[i] = static_cast<std::uint8_t>(row[i] + left); break;
      case 2: row[i] = static_cast<std::uint8_t>(row[i] + up); break;
      // The sum is taken in unsigned so it cannot wrap at 8 bits: left 200 and up 100 add 150, not
      // 22.
      case 3: row[i] = static_cast<std::uint8_t>(row[i] + (unsigned{left} + up) / 2); break;
      case 4: row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, upper_left)); break;
      default: break;
    }
  }
  return {};
}

Ergebnis<PngBild> decode_png(std::string_view bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0) {
    return fehler("keine PNG-Datei (Signatur fehlt)");
  }
  if (bytes.size() < 20) return fehler("IHDR fehlt");
  QV_WERT(Chunks chunks, walk_chunks(bytes));
  if (!chunks.header) return fehler("IHDR fehlt");
  const Header h = *chunks.header;
  if (h.bit_depth != 8) {
    return fehler(std::to_string(h.bit_depth) + " Bit je Kanal - gelesen werden nur 8");
  }
  std::size_t bpp = 0;
  if (h.colour_type == 2) bpp = 3;
  if (h.colour_type == 6) bpp = 4;
  if (bpp == 0) {
    return fehler("Farbart " + std::to_string(h.colour_type) + " - gelesen werden nur RGB und RGBA");
  }
  if (h.interlace != 0) return fehler("Zeilensprung (Adam7) wird nicht gelesen");
  if (h.width == 0 || h.height == 0 || std::uint64_t{h.width} * h.height > MAX_PIXELS) {
    return fehler("unplausible Groesse " + std::to_string(h.width) + " x " + std::to_string(h.height));
  }
  const std::uint64_t row_bytes = std::uint64_t{h.width} * bpp;
  // Each row carries one filter byte before its pixels: 3 RGB rows of width 2 need 3 * (6 + 1) =
  // 21 bytes.
  const std::uint64_t expected = std::uint64_t{h.height} * (row_bytes + 1);
  QV_WERT(Inflated raw, inflate_limited(chunks.compressed, expected));
  // A stream that ends properly but early gets past inflate_limited with fewer bytes and is caught
  // here.
  if (raw.size < expected) {
    return fehler("IDAT zu kurz: " + std::to_string(raw.size) + " statt " + std::to_string(expected) + " Byte");
  }

  PngBild image;
  image.width = h.width;
  image.height = h.height;
  image.pixels.resize(std::uint64_t{h.width} * h.height * 4);
  std::vector<std::uint8_t> current(row_bytes), previous(row_bytes, 0);
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::uint8_t* line = raw.bytes.get() + y * (row_bytes + 1);
    std::memcpy(current.data(), line + 1, row_bytes);
    QV_VERSUCHE(unfilter_png_rows(line[0], current, previous, bpp));
    if (bpp == 4) {
      out = std::copy(current.begin(), current.end(), out);
    } else {
      for (std::size_t i = 0; i < row_bytes; i += 3) {
        *out++ = current[i];
        *out++ = current[i + 1];
        *out++ = current[i + 2];
        *out++ = 255;
      }
    }
    // The restored row becomes the next row's previous; the swap reuses both buffers instead of
    // copying.
    std::swap(current, previous);
  }
  return image;
}

}  // namespace quorvalen
