// Draws a full 1920 x 1080 window frame of typical content (background, header with the
// logo, panels, progress bars, icons, buttons and 40 lines of text) from a warm glyph cache,
// single-threaded, and prints the time per frame. Target: at most 8 ms, so that the window
// redraws at 60 frames per second and more.
//   quorvalen-frame-bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/leinwand/leinwand.h"
#include "ui/marke/marke.h"
#include "ui/schrift/glyphen.h"
#include "ui/schrift/text.h"

using namespace quorvalen;

namespace {

// Every layout coordinate and size in this file is in unscaled units and is multiplied by S before
// drawing, so a panel 612 units wide covers 918 pixels.
constexpr float S = 1.5f;  // UI scale of a 1920 x 1080 screen at 144 dpi

// Draws the outer box in the frame colour, then the same box inset by 2 pixels on each side in the
// fill colour with its radius 2 pixels smaller, leaving a 2-pixel border whatever S is.
void framed_box(Leinwand& c, Rect r, float radius, std::uint32_t frame, std::uint32_t fill) {
  fill_rounded_rect(c, {r.x * S, r.y * S, r.w * S, r.h * S}, radius * S, frame);
  fill_rounded_rect(c, {r.x * S + 2, r.y * S + 2, r.w * S - 4, r.h * S - 4}, radius * S - 2, fill);
}

// Callers give the top of the line; adding the font's scaled ascent turns it into the position
// draw_glyphs draws at, and the size is scaled like the coordinates.
void text(Schriften& f, Leinwand& c, FontStyle style, float size, float x, float top, const std::string& t,
          std::uint32_t colour) {
  draw_glyphs(f, c, style, size * S, 0, x * S, top * S + scaled_ascent(f, style, size * S), t, colour);
}

// Repaints the whole canvas from the background up, so every call does the same work and the timed
// frames are comparable.
void draw_frame(Schriften& f, Leinwand& c, const std::vector<std::string>& lines) {
  fill_rect(c, {0, 0, 1920, 1080}, 0x08090D);
  const PngBild logo = logo_at_height(51);
  draw_image(c, logo, 42, 22);
  text(f, c, FontStyle::Mono, 11.5f, 1080, 25, "client 1.1.2 \u00b7 method 23", 0x93A2B5);
  fill_rect(c, {0, 96, 1920, 2}, 0x28334A);
  text(f, c, FontStyle::SansBold, 24, 28, 88, "Measuring this computer", 0xE8EEF6);
  text(f, c, FontStyle::Sans, 15, 28, 126, "The processor, the graphics card and the drives, one after the other.",
       0xB7C3D2);
  // Two columns of panels with their rows of text, progress bars and status icons.
  std::size_t line = 0;
  // The columns start at x 28 and 660 and the panels at y 160, 338 and 516; each panel is 166
  // units high, so the last one ends at 682, above the list that starts at 700.
  for (int column = 0; column < 2; ++column) {
    const float x = 28 + column * 632;
    for (int panel = 0; panel < 3; ++panel) {
      const float y = 160 + panel * 178;
      framed_box(c, {x, y, 612, 166}, 8, 0x28334A, 0x121826);
      text(f, c, FontStyle::SansBold, 10.5f, x + 16, y + 12, "SECTION " + std::to_string(panel + 1), 0x93A2B5);
      // `line` runs on across all panels: 2 columns of 3 panels with 6 rows each take exactly the
      // 36 step lines that main builds, and the 4 left over go to the list below.
      for (int row = 0; row < 6 && line < lines.size(); ++row, ++line) {
        const float ry = y + 36 + row * 21;
        // The text is fitted at the same pixel size and scale that text() then draws it at, so the
        // fitted width matches what is drawn.
        const std::string fitted = fit_text(f, FontStyle::Sans, 13 * S, lines[line], 420 * S);
        text(f, c, row == 0 ? FontStyle::SansBold : FontStyle::Sans, 13, x + 40, ry, fitted, 0xE8EEF6);
        if (row % 2 == 0) {
          const Point check[3] = {
              {(x + 16) * S, (ry + 8) * S}, {(x + 20) * S, (ry + 12) * S}, {(x + 28) * S, (ry + 4) * S}};
          stroke_polyline(c, check, 2.2f * S, 0x49C97C);
        } else {
          fill_circle(c, (x + 22) * S, (ry + 8) * S, 5.12f * S, 0x009FFF);
        }
        fill_rounded_rect(c, {(x + 480) * S, (ry + 5) * S, 110 * S, 6 * S}, 3 * S, 0x172032);
        // The filled part grows with the row: 20 units in row 0 up to 95 in row 5, over a 110-unit
        // track.
        fill_rounded_rect(c, {(x + 480) * S, (ry + 5) * S, (20 + row * 15) * S, 6 * S}, 3 * S, 0x009FFF);
      }
    }
  }
  // The lines not used by the panels, 17 units apart: with 40 lines, the 4 remaining ones sit at
  // 700, 717, 734 and 751.
  for (float top = 700; line < lines.size(); ++line, top += 17) {
    text(f, c, FontStyle::Mono, 12.5f, 28, top, lines[line], 0x93A2B5);
  }
  // Footer with two buttons.
  fill_rect(c, {0, 1080 - 72 * S, 1920, 2}, 0x28334A);
  for (int b = 0; b < 2; ++b) {
    // The right edges are 1252 and 1112 units; the buttons' top of 664 units scales to 996 pixels,
    // below the footer line at 1080 - 72 * 1.5 = 972 pixels.
    const float right = 1280 - 28 - b * 140;
    framed_box(c, {right - 128, 720 - 56, 128, 40}, 6, b == 0 ? 0x009FFF : 0x0C4A78, b == 0 ? 0x009FFF : 0x06283F);
    text(f, c, FontStyle::SansBold, 14, right - 114, 720 - 46, b == 0 ? "Start measurement" : "Close",
         b == 0 ? 0x00121F : 0x63C2FF);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A count that is zero, negative or not a number becomes 1, so `times` is never empty when it is
  // indexed below.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  Ergebnis<Schriften> fonts = load_ui_fonts();
  if (!fonts.ok()) {
    std::fprintf(stderr, "%s\n", fonts.fehler().c_str());
    return 1;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 36; ++i) {
    lines.push_back("Step " + std::to_string(i + 1) + ": integer throughput, 8 threads \u2014 " +
                    std::to_string(1000 + 37 * i) + " MB/s, median of 5 runs");
  }
  for (int i = 0; i < 4; ++i) lines.push_back("quorvalen --delete 3f2a9c" + std::to_string(i) + "e1b7d04 (runs/)");
  Leinwand canvas(1920, 1080);
  // This first call is not timed.
  draw_frame(*fonts, canvas, lines);  // warms the glyph cache and the scaled logo
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    draw_frame(*fonts, canvas, lines);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("frame 1920x1080, 40 lines of text, warm glyph cache, one thread: %d frames\n", frames);
  // For the default 300 frames, the median is element 150 and p95 is element 285 of the sorted
  // times; with one frame, all four figures are that frame.
  std::printf("median %.2f ms  min %.2f ms  p95 %.2f ms  max %.2f ms  (target: at most 8 ms)\n",
              times[times.size() / 2], times.front(), times[times.size() * 95 / 100], times.back());
  std::printf("glyph cache: %zu masks\n", fonts->cache.size());
  return 0;
}
