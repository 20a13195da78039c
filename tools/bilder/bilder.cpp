// Draws the program's own pictures and writes them as PNG files: the logo (1234 x 547, the
// mark and the name on a transparent margin) and the window icons (32 x 32, 48 x 48).
//   quorvalen-bilder <folder>   writes logo.png, icon_32.png and icon_48.png into the folder
// The pictures are drawn with the window's own canvas, so the files are the same on every
// machine with the same zlib; `make bilder` writes them into images/.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "png_writer.h"
#include "ui/leinwand/leinwand.h"

using namespace quorvalen;

namespace {

constexpr std::uint32_t MARK_BLUE = 0x009FFF;
constexpr std::uint32_t MARK_DARK = 0x08090D;
constexpr std::uint32_t NAME_WHITE = 0xE8EEF6;
// Transparent pixels carry the window background, so that the logo's content stands apart
// from its margin.
constexpr std::uint8_t CLEAR[3] = {8, 9, 13};

using Drawing = std::function<void(Leinwand&)>;

// Draws the picture once on black and once on white: where the two differ the picture is
// translucent, and the difference gives its alpha.
PngBild draw_with_alpha(std::uint32_t width, std::uint32_t height, const Drawing& draw) {
  Leinwand on_black(width, height), on_white(width, height);
  std::fill(on_black.pixels.begin(), on_black.pixels.end(), 0x000000u);
  std::fill(on_white.pixels.begin(), on_white.pixels.end(), 0xFFFFFFu);
  draw(on_black);
  draw(on_white);
  PngBild image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < on_black.pixels.size(); ++i) {
    int alpha_sum = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      alpha_sum += 255 - static_cast<int>((on_white.pixels[i] >> shift) & 0xFF) +
                   static_cast<int>((on_black.pixels[i] >> shift) & 0xFF);
    }
    const int alpha = (alpha_sum + 1) / 3;
    std::uint8_t* px = &image.pixels[i * 4];
    if (alpha == 0) {
      px[0] = CLEAR[0], px[1] = CLEAR[1], px[2] = CLEAR[2], px[3] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const int black = static_cast<int>((on_black.pixels[i] >> (16 - 8 * c)) & 0xFF);
      px[c] = static_cast<std::uint8_t>(std::min(255, (black * 255 + alpha / 2) / alpha));
    }
    px[3] = static_cast<std::uint8_t>(alpha);
  }
  return image;
}

// An arc band between two radii from angle a0 to a1, as one contour.
Contour arc_band(float cx, float cy, float inner, float outer, float a0, float a1) {
  const int steps = 48;
  Contour points;
  for (int i = 0; i <= steps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
    points.push_back({cx + outer * std::cos(a), cy + outer * std::sin(a)});
  }
  for (int i = steps; i >= 0; --i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
    points.push_back({cx + inner * std::cos(a), cy + inner * std::sin(a)});
  }
  return points;
}

void polygon(Leinwand& c, float x, float y, std::initializer_list<Point> points, std::uint32_t colour) {
  Contour shape;
  for (Point p : points) shape.push_back({x + p.x, y + p.y});
  fill_polygon(c, std::span(&shape, 1), colour);
}

// The mark: a blue rounded square with a dark Q, its tail running out to the lower right.
void draw_mark(Leinwand& c, float x, float y, float size) {
  fill_rounded_rect(c, {x, y, size, size}, size * 0.23f, MARK_BLUE);
  const float cx = x + size * 0.5f, cy = y + size * 0.47f;
  const Contour ring[2] = {circle_contour(cx, cy, size * 0.32f), [&] {
                             Contour inner = circle_contour(cx, cy, size * 0.21f);
                             std::reverse(inner.begin(), inner.end());
                             return inner;
                           }()};
  fill_polygon(c, ring, MARK_DARK);
  draw_line(c, x + size * 0.58f, y + size * 0.58f, x + size * 0.8f, y + size * 0.82f, size * 0.11f, MARK_DARK);
}

// Letters of the name in a W x H box with strokes T wide: straight parts are whole-pixel
// rectangles or polygons, round parts are arc bands of radius W / 2.
constexpr float W = 58, H = 110, T = 17, R = W / 2;
constexpr float PI = 3.1415927f;

void band(Leinwand& c, float x, float y, float cy, float a0, float a1, std::uint32_t colour) {
  const Contour shape = arc_band(x + R, y + cy, R - T, R, a0, a1);
  fill_polygon(c, std::span(&shape, 1), colour);
}

void letter_o(Leinwand& c, float x, float y, std::uint32_t colour) {
  band(c, x, y, R, PI, 2 * PI, colour);
  band(c, x, y, H - R, 0, PI, colour);
  fill_rect(c, {x, y + R, T, H - 2 * R}, colour);
  fill_rect(c, {x + W - T, y + R, T, H - 2 * R}, colour);
}

void draw_letter(Leinwand& c, char letter, float x, float y, std::uint32_t colour) {
  switch (letter) {
    case 'Q':
      letter_o(c, x, y, colour);
      polygon(c, x, y, {{30, 78}, {44, 70}, {66, 118}, {52, 126}}, colour);
      break;
    case 'O': letter_o(c, x, y, colour); break;
    case 'U':
      fill_rect(c, {x, y, T, H - R}, colour);
      fill_rect(c, {x + W - T, y, T, H - R}, colour);
      band(c, x, y, H - R, 0, PI, colour);
      break;
    case 'R': {
      fill_rect(c, {x, y, T, H}, colour);
      fill_rect(c, {x + T, y, W - 30 - T, T}, colour);
      fill_rect(c, {x + T, y + 60 - T, W - 30 - T, T}, colour);
      const Contour bowl = arc_band(x + W - 30, y + 30, 30 - T, 30, -PI / 2, PI / 2);
      fill_polygon(c, std::span(&bowl, 1), colour);
      polygon(c, x, y, {{22, 60}, {40, 60}, {W, H}, {40, H}}, colour);
      break;
    }
    case 'V': polygon(c, x, y, {{0, 0}, {19, 0}, {29, 58}, {39, 0}, {W, 0}, {39, H}, {19, H}}, colour); break;
    case 'A':
      polygon(c, x, y, {{19, 0}, {39, 0}, {W, H}, {39, H}, {29, 52}, {19, H}, {0, H}}, colour);
      fill_rect(c, {x + 12, y + 72, 34, 14}, colour);
      break;
    case 'L':
      fill_rect(c, {x, y, T, H}, colour);
      fill_rect(c, {x + T, y + H - T, W - T, T}, colour);
      break;
    case 'E':
      fill_rect(c, {x, y, T, H}, colour);
      fill_rect(c, {x + T, y, W - T, T}, colour);
      fill_rect(c, {x + T, y + 47, W - T - 8, T}, colour);
      fill_rect(c, {x + T, y + H - T, W - T, T}, colour);
      break;
    case 'N':
      fill_rect(c, {x, y, T, H}, colour);
      fill_rect(c, {x + W - T, y, T, H}, colour);
      polygon(c, x, y, {{0, 0}, {T + 5, 0}, {W, H}, {W - T - 5, H}}, colour);
      break;
    default: break;
  }
}

// The logo: the mark and the name, set off by a blue rule. Its content spans columns 100 to
// 1132 and rows 90 to 456 of the picture.
void draw_logo(Leinwand& c) {
  draw_mark(c, 100, 90, 367);
  const std::string name = "QUORVALEN";
  float x = 522;
  for (char letter : name) {
    draw_letter(c, letter, x, 196, NAME_WHITE);
    x += W + 11;
  }
  fill_rect(c, {522, 348, 611, 12}, MARK_BLUE);
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  struct Picture {
    const char* file;
    PngBild image;
    const char* title;
  };
  const Picture pictures[] = {
      {"logo.png", draw_with_alpha(1234, 547, draw_logo), "Quorvalen"},
      {"icon_32.png", draw_with_alpha(32, 32, [](Leinwand& c) { draw_mark(c, 0, 0, 32); }), ""},
      {"icon_48.png", draw_with_alpha(48, 48, [](Leinwand& c) { draw_mark(c, 0, 0, 48); }), ""},
  };
  for (const Picture& p : pictures) {
    const std::string path = folder + "/" + p.file;
    if (!write_file(path, encode_png(p.image, p.title))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
