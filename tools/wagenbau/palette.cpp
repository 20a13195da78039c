/*
 * Reduces a 0xRRGGBB picture to an indexed one by median cut. A histogram of the distinct colours
 * is split box by box until the requested number of boxes exists. Each box's count-weighted mean
 * then becomes a palette entry, and every pixel is mapped to its box through a 2^24 lookup table.
 */
#include "wagenbau/palette.h"

#include <algorithm>
#include <string>

namespace quorvalen::wagenbau {

namespace {

struct Farbe {
  std::uint32_t rgb = 0;
  std::uint32_t anzahl = 0;
};

// c = 0, 1, 2 picks red, green, blue.
int channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff); }

struct Kiste {
  std::vector<Farbe> farben;
  int widest = 0;  // channel with the largest range
  int range = 0;
};

// On a tie the lower channel stays widest, because the comparison is strict; a one-colour box gets
// range 0.
Kiste make_box(std::vector<Farbe> farben) {
  Kiste k{std::move(farben)};
  for (int c = 0; c < 3; ++c) {
    int lo = 255, hi = 0;
    for (const Farbe& f : k.farben) {
      lo = std::min(lo, channel(f.rgb, c));
      hi = std::max(hi, channel(f.rgb, c));
    }
    if (hi - lo > k.range) {
      k.range = hi - lo;
      k.widest = c;
    }
  }
  return k;
}

}  // namespace

Ergebnis<Palettenbild> reduce_to_palette(std::uint32_t breite, std::uint32_t hoehe,
                                         const std::vector<std::uint32_t>& rgb, int farben) {
  // Pixels index this table directly, so each must fit 24 bits.
  std::vector<std::uint32_t> counts(1u << 24, 0);
  for (const std::uint32_t p : rgb) ++counts[p];
  std::vector<Farbe> distinct;
  for (std::uint32_t c = 0; c < counts.size(); ++c) {
    if (counts[c] != 0) distinct.push_back({c, counts[c]});
  }
  // Every box needs at least one distinct colour, so fewer colours cannot fill the palette.
  if (static_cast<int>(distinct.size()) < farben) {
    return fehler("das Bild hat nur " + std::to_string(distinct.size()) + " Farben, gebraucht " +
                  std::to_string(farben));
  }
  std::vector<Kiste> kisten;
  kisten.push_back(make_box(std::move(distinct)));
  while (static_cast<int>(kisten.size()) < farben) {
    // The box with the widest channel range is split at its weighted median.
    std::size_t pick = 0;
    // While there are fewer boxes than distinct colours, some box holds two or more, so a box that
    // can be split is always found.
    for (std::size_t i = 1; i < kisten.size(); ++i) {
      if (kisten[i].farben.size() > 1 && (kisten[pick].farben.size() < 2 || kisten[i].range > kisten[pick].range))
        pick = i;
    }
    Kiste k = std::move(kisten[pick]);
    const int c = k.widest;
    // Ties on the channel fall back to the whole colour, which makes the split deterministic.
    std::sort(k.farben.begin(), k.farben.end(), [c](const Farbe& a, const Farbe& b) {
      return channel(a.rgb, c) != channel(b.rgb, c) ? channel(a.rgb, c) < channel(b.rgb, c) : a.rgb < b.rgb;
    });
    std::uint64_t total = 0;
    for (const Farbe& f : k.farben) total += f.anzahl;
    std::uint64_t running = 0;
    std::size_t cut = 1;
    // cut is the shortest prefix holding at least half the pixels. With counts 1, 1, 10 the loop
    // ends at 3, and the clamp moves it to 2, giving {1, 1} and {10}.
    for (; cut < k.farben.size(); ++cut) {
      running += k.farben[cut - 1].anzahl;
      if (2 * running >= total) break;
    }
    cut = std::clamp<std::size_t>(cut, 1, k.farben.size() - 1);
    std::vector<Farbe> low(k.farben.begin(), k.farben.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<Farbe> high(k.farben.begin() + static_cast<std::ptrdiff_t>(cut), k.farben.end());
    kisten[pick] = make_box(std::move(low));
    kisten.push_back(make_box(std::move(high)));
  }
  Palettenbild out;
  out.breite = breite;
  out.hoehe = hoehe;
  std::vector<std::uint8_t> entry_of(1u << 24, 0);
  for (std::size_t i = 0; i < kisten.size(); ++i) {
    std::uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (const Farbe& f : kisten[i].farben) {
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(channel(f.rgb, c)) * f.anzahl;
      n += f.anzahl;
      // i fits a byte only while farben stays within the palette's 256 entries.
      entry_of[f.rgb] = static_cast<std::uint8_t>(i);
    }
    // n is never zero, since every colour in a box was counted at least once; adding n / 2 rounds
    // to nearest.
    for (int c = 0; c < 3; ++c) out.palette[3 * i + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
  }
  out.indizes.resize(rgb.size());
  // Each pixel's colour lies in exactly one box, so every lookup hits an entry set above; palette
  // slots past farben stay zero.
  for (std::size_t i = 0; i < rgb.size(); ++i) out.indizes[i] = entry_of[rgb[i]];
  return out;
}

}  // namespace quorvalen::wagenbau
