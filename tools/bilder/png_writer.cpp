/*
 * Turns an RGBA pixel buffer into the bytes of a PNG file: the signature, an IHDR chunk, an
 * optional tEXt title, a single IDAT chunk and IEND. filtered_rows gives every row the filter byte
 * that scored lowest, and zlib compresses the whole filtered stream at level 9. put_chunk frames
 * each chunk with its length and CRC. canvas_image builds the RGBA buffer from packed canvas
 * pixels beforehand.
 */
#include "png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace quorvalen {

namespace {

// Big-endian, as PNG wants: 0x0000010A is written as 00 00 01 0A.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The CRC covers the type and the body but not the length word, so type and body are joined before
// hashing.
void put_chunk(std::string& out, std::string_view type, std::string_view body) {
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  std::string typed(type);
  typed += body;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// Prediction for PNG filter types 1 Sub, 2 Up, 3 Average and 4 Paeth; type 0 predicts 0 and leaves
// the byte as it is. Paeth breaks ties in the order left, up, upper-left.
std::uint8_t predictor(int filter, int left, int up, int upper_left) {
  switch (filter) {
    case 1: return static_cast<std::uint8_t>(left);
    case 2: return static_cast<std::uint8_t>(up);
    case 3: return static_cast<std::uint8_t>((left + up) / 2);
    case 4: {
      const int p = left + up - upper_left;
      const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upper_left);
      if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
      return static_cast<std::uint8_t>(pb <= pc ? up : upper_left);
    }
    default: return 0;
  }
}

// Each row takes the filter whose output has the smallest sum of magnitudes, the usual rule
// that makes deflate's work easiest.
std::string filtered_rows(const PngBild& image) {
  // pixels must hold width * height * 4 bytes, row after row.
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  const std::vector<std::uint8_t> zero(row_bytes, 0);
  std::string out;
  std::string candidate(row_bytes, '\0');
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[y * row_bytes];
    // Above the first row PNG takes zeros, so there Up scores the same as None and None wins the
    // tie.
    const std::uint8_t* prev = y == 0 ? zero.data() : &image.pixels[(y - 1) * row_bytes];
    std::string best;
    long best_cost = -1;
    for (int filter = 0; filter <= 4; ++filter) {
      long cost = 0;
      for (std::size_t i = 0; i < row_bytes; ++i) {
        // Neighbours are the same channel one pixel back (4 bytes); before the first pixel they
        // count as 0.
        const int left = i >= 4 ? row[i - 4] : 0;
        const int upper_left = i >= 4 ? prev[i - 4] : 0;
        const auto value = static_cast<std::uint8_t>(row[i] - predictor(filter, left, prev[i], upper_left));
        candidate[i] = static_cast<char>(value);
        // Residues are scored as signed bytes: 250 costs 6, 3 costs 3.
        cost += value < 128 ? value : 256 - value;
      }
      // Strict less-than keeps the lowest filter number on a tie.
      if (best_cost < 0 || cost < best_cost) {
        best_cost = cost;
        best = static_cast<char>(filter) + candidate;
      }
    }
    out += best;
  }
  return out;
}

}  // namespace

std::string encode_png(const PngBild& image, std::string_view title) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, image.width);
  put_u32(header, image.height);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filter, no interlace
  put_chunk(out, "IHDR", header);
  if (!title.empty()) put_chunk(out, "tEXt", std::string("Title") + '\0' + std::string(title));

  const std::string raw = filtered_rows(image);
  // compressBound gives the worst case; compress2 writes the real length back into size, which
  // then trims the buffer.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("zlib cannot compress the image");
  }
  compressed.resize(size);
  put_chunk(out, "IDAT", compressed);
  put_chunk(out, "IEND", {});
  return out;
}

// Each canvas word is read as 0x..RRGGBB; the top byte is dropped and alpha is 255, so 0x00336699
// becomes 33 66 99 FF.
PngBild canvas_image(const Leinwand& canvas) {
  PngBild image;
  image.width = canvas.width;
  image.height = canvas.height;
  image.pixels.reserve(canvas.pixels.size() * 4);
  for (std::uint32_t p : canvas.pixels) {
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p), 255});
  }
  return image;
}

}  // namespace quorvalen
