/*
 * Checks the PNG reader against PNG bytes built in memory: a signature, an IHDR with a chosen
 * size, depth, colour type and interlace flag, zlib-compressed rows in IDAT chunks, and an empty
 * IEND. One test feeds malformed variants and compares the start of each error text. Others check
 * how the chunk sequence is read, the filter arithmetic on single rows, and the committed pictures
 * against libpng's own RGBA decoding.
 */
#include "ui/png/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "plattform/embedded.h"

namespace quorvalen {
namespace {

const std::string SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// Big-endian order, as PNG stores every length and size: be32(100) gives the bytes 0, 0, 0, 100.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk with a CRC that is deliberately wrong: the reader never checks it.
std::string chunk(const std::string& type, const std::string& body) {
  // The length field counts only the body, not the four type letters or the four CRC bytes, so
  // chunk("IEND", "") is 12 bytes long.
  return be32(static_cast<std::uint32_t>(body.size())) + type + body + "CRC!";
}

// The 13-byte IHDR body is width, height, bit depth, colour type, compression 0, filter 0 and
// interlace; the defaults describe 8-bit RGBA without Adam7, which is what the reader accepts.
std::string ihdr(std::uint32_t w, std::uint32_t h, int depth = 8, int colour = 6, int interlace = 0) {
  return chunk(
      "IHDR", be32(w) + be32(h) +
                  std::string{static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlace)});
}

std::string zlib(const std::string& raw) {
  // compressBound is zlib's worst-case output size; compress2 overwrites size with the bytes it
  // really wrote, and the resize below cuts the buffer down to them.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

// All rows go into a single IDAT chunk; tests that need split or missing IDAT data build their
// bytes by hand.
std::string png(const std::string& header, const std::string& raw_rows) {
  return SIGNATURE + header + chunk("IDAT", zlib(raw_rows)) + chunk("IEND", "");
}

// Two RGBA pixels per row, two rows, filter type 0.
const std::string TWO_BY_TWO_ROWS = std::string("\0", 1) + "ABCDEFGH" + std::string("\0", 1) + "IJKLMNOP";

// Only the first c.error.size() characters of each message are compared, so a message may carry
// more detail after the expected prefix; "cut stream", for example, stops before the byte count.
TEST(DecodePng, RefusesEveryMalformedFileWithItsReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::string rgba_rows = TWO_BY_TWO_ROWS;
  // 2 x 2 RGBA with filter bytes needs 2 * (1 + 2 * 4) = 18 raw bytes, which rgba_rows holds
  // exactly; the "one byte short" and "extra data" cases pass 17 and 19.
  const std::string valid = png(ihdr(2, 2), rgba_rows);
  const Case cases[] = {
      {"empty", "", "keine PNG-Datei (Signatur fehlt)"},
      {"short signature", SIGNATURE.substr(0, 7), "keine PNG-Datei (Signatur fehlt)"},
      {"wrong signature", "GIF89a" + std::string(30, 'x'), "keine PNG-Datei (Signatur fehlt)"},
      {"signature and 11 bytes", SIGNATURE + std::string(11, '\0'), "IHDR fehlt"},
      {"no IHDR", SIGNATURE + chunk("tEXt", "a") + chunk("IEND", ""), "IHDR fehlt"},
      {"IHDR of 12 bytes", SIGNATURE + chunk("IHDR", std::string(12, '\0')), "IHDR zu kurz"},
      {"chunk past the end", SIGNATURE + ihdr(2, 2) + be32(100) + "IDAT" + std::string(20, 'x'),
       "Block reicht ueber das Dateiende"},
      {"16 bits", png(ihdr(2, 2, 16), rgba_rows), "16 Bit je Kanal - gelesen werden nur 8"},
      {"palette", png(ihdr(2, 2, 8, 3), rgba_rows), "Farbart 3 - gelesen werden nur RGB und RGBA"},
      {"grey with alpha", png(ihdr(2, 2, 8, 4), rgba_rows), "Farbart 4 - gelesen werden nur RGB und RGBA"},
      {"interlaced", png(ihdr(2, 2, 8, 6, 1), rgba_rows), "Zeilensprung (Adam7) wird nicht gelesen"},
      {"zero width", png(ihdr(0, 2), rgba_rows), "unplausible Groesse 0 x 2"},
      {"too many pixels", png(ihdr(8193, 8192), rgba_rows), "unplausible Groesse 8193 x 8192"},
      {"one byte short", png(ihdr(2, 2), rgba_rows.substr(0, 17)), "IDAT zu kurz: 17 statt 18 Byte"},
      {"no IDAT", SIGNATURE + ihdr(2, 2) + chunk("IEND", ""),
       "IDAT laesst sich nicht entpacken: Z_BUF_ERROR (Datenstrom endet vorzeitig), 0 Byte ausgegeben"},
      {"extra data", png(ihdr(2, 2), rgba_rows + "Z"),
       "IDAT laesst sich nicht entpacken: Z_BUF_ERROR (mehr Daten als die Zeilen fassen), 18 Byte ausgegeben"},
      {"not deflate", SIGNATURE + ihdr(2, 2) + chunk("IDAT", "garbage!") + chunk("IEND", ""),
       "IDAT laesst sich nicht entpacken: Z_DATA_ERROR (incorrect header check), 0 Byte ausgegeben"},
      {"cut stream", SIGNATURE + ihdr(2, 2) + chunk("IDAT", zlib(rgba_rows).substr(0, 12)) + chunk("IEND", ""),
       "IDAT laesst sich nicht entpacken: Z_BUF_ERROR (Datenstrom endet vorzeitig)"},
      {"filter 5", png(ihdr(2, 2), std::string("\5", 1) + rgba_rows.substr(1)), "unbekannter Zeilenfilter 5"},
  };
  for (const Case& c : cases) {
    const Ergebnis<PngBild> result = decode_png(c.bytes);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.fehler().substr(0, c.error.size()), c.error) << c.name;
  }
  // The untouched file must decode, so each refusal above comes from the one part that case
  // changed and not from the builder.
  EXPECT_TRUE(decode_png(valid).ok());
}

TEST(DecodePng, ReadsWhatTheChunksSay) {
  // 8192 x 8192 passes the size check and fails only at the missing data.
  const Ergebnis<PngBild> largest = decode_png(SIGNATURE + ihdr(8192, 8192) + chunk("IEND", ""));
  // rfind with position 0 only matches at the start, so this is a starts-with test.
  EXPECT_EQ(largest.fehler().rfind("IDAT laesst sich nicht entpacken", 0), 0u) << largest.fehler();

  // IDAT chunks form one stream; a later IHDR replaces an earlier one; unknown chunks are
  // skipped; nothing after IEND is read.
  const std::string stream = zlib(TWO_BY_TWO_ROWS);
  // If the first IHDR were kept, the reader would expect 9 rows of 1 + 9 * 4 bytes and fail; the
  // zlib stream is cut after 5 bytes, with a tIME chunk between its two halves.
  const std::string split = SIGNATURE + ihdr(9, 9) + ihdr(2, 2) + chunk("IDAT", stream.substr(0, 5)) +
                            chunk("tIME", "1234567") + chunk("IDAT", stream.substr(5)) + chunk("IEND", "") +
                            "trailing bytes that are no chunk";
  const Ergebnis<PngBild> image = decode_png(split);
  ASSERT_TRUE(image.ok()) << image.fehler();
  EXPECT_EQ(image->width, 2u);
  // With filter 0 the pixels are the raw rows minus their leading filter bytes.
  EXPECT_EQ(std::string(image->pixels.begin(), image->pixels.end()), "ABCDEFGHIJKLMNOP");

  // RGB gains an opaque alpha.
  const Ergebnis<PngBild> rgb = decode_png(png(ihdr(2, 1, 8, 2), std::string("\0", 1) + "abcdef"));
  ASSERT_TRUE(rgb.ok()) << rgb.fehler();
  EXPECT_EQ(std::string(rgb->pixels.begin(), rgb->pixels.end()),
            "abc\xff"
            "def\xff");
}

// Each case is a two-byte row with its previous row; with the last argument 1, a byte's left
// neighbour is the byte just before it, as the filter 1 case shows (10, 20 becomes 10, 30).
TEST(UnfilterPngRows, FiveFiltersWrapModulo256) {
  struct Case {
    std::uint8_t filter;
    std::vector<std::uint8_t> row, previous, expected;
  };
  const Case cases[] = {
      {0, {10, 20}, {5, 7}, {10, 20}},    {1, {10, 20}, {5, 7}, {10, 30}},
      {2, {10, 20}, {5, 7}, {15, 27}},    {3, {10, 20}, {5, 7}, {12, 29}},  // (0 + 5) / 2, then (12 + 7) / 2
      {4, {10, 20}, {5, 7}, {15, 35}},                                      // up first (only it matches), then left
      {1, {200, 100}, {0, 0}, {200, 44}},                                   // 300 wraps
      {3, {0, 0}, {250, 0}, {125, 62}},    // the average is taken on 9 bits: (125 + 0) / 2
      {3, {10, 200}, {0, 250}, {10, 74}},  // (10 + 250) / 2 = 130, 200 + 130 wraps to 74
      {4, {1, 1}, {9, 4}, {10, 5}},        // p = 10 + 4 - 9 = 5: |p - up| = 1 wins
  };
  for (const Case& c : cases) {
    // The row is unfiltered in place, so each case works on a copy of its input.
    std::vector<std::uint8_t> row = c.row;
    ASSERT_TRUE(unfilter_png_rows(c.filter, row, c.previous, 1).ok());
    EXPECT_EQ(row, c.expected) << int(c.filter);
  }
  std::vector<std::uint8_t> row = {1};
  const std::vector<std::uint8_t> previous = {0};
  // An unknown filter type returns an error carrying the number instead of leaving the row
  // unchanged.
  EXPECT_EQ(unfilter_png_rows(9, row, previous, 1).fehler(), "unbekannter Zeilenfilter 9");
}

// The committed pictures decode to the same pixels as libpng reads from them.
TEST(DecodePng, EmbeddedPicturesMatchLibpng) {
  struct Case {
    const char* path;
    std::uint32_t width, height;
  };
  for (const Case& c :
       {Case{"images/logo.png", 1234, 547}, {"images/icon_32.png", 32, 32}, {"images/icon_48.png", 48, 48}}) {
    const std::optional<std::string_view> bytes = embedded_file(c.path);
    ASSERT_TRUE(bytes) << c.path;
    const Ergebnis<PngBild> ours = decode_png(*bytes);
    ASSERT_TRUE(ours.ok()) << c.path << ": " << ours.fehler();
    EXPECT_EQ(ours->width, c.width);
    EXPECT_EQ(ours->height, c.height);

    png_image reference{};
    // The simplified libpng API needs the version set before the read begins.
    reference.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&reference, bytes->data(), bytes->size())) << c.path;
    // Asking for RGBA makes libpng convert whatever the file holds to 8-bit RGBA, the same layout
    // PngBild uses.
    reference.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(reference));
    // A row stride of 0 means rows packed back to back, which matches the buffer size from
    // PNG_IMAGE_SIZE and allows a byte-for-byte comparison.
    ASSERT_TRUE(png_image_finish_read(&reference, nullptr, pixels.data(), 0, nullptr)) << c.path;
    EXPECT_EQ(ours->pixels, pixels) << c.path;
  }
}

}  // namespace
}  // namespace quorvalen
