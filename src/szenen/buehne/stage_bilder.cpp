/*
 * Makes the stage's CPU-side pictures. The first is a four-channel tileable value noise whose
 * channels have base grids of 8, 16, 32 and 64 cells. The second is a logo cut from a larger RGBA
 * picture by averaging in linear light. Both depend only on their inputs and fixed seeds. The
 * `streu_u` hash also feeds the noise lattice.
 */
#include "szenen/buehne/stage_bilder.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

// Every step of the noise is computed in double precision, which makes the picture the same
// wherever it is made.
class Xorshift {
 public:
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Keeps the top 24 bits of the 32-bit state, scaled by 2^-24 into [0, 1).
    return static_cast<double>(state_ >> 8) * 0x1p-24;
  }

 private:
  std::uint32_t state_ = 0xC0FFEE;
};

// Smoothstep: goes from 0 to 1 with zero slope at both ends, so the interpolation has no creases
// at cell edges.
double smooth(double f) { return f * f * (3 - 2 * f); }

double srgb_to_linear(std::uint8_t byte) {
  const double s = byte / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

}  // namespace

// Mixes an integer into a 32-bit hash by multiply-add, a data-dependent shift and xors. `streu`
// scales it by 2^-32.
std::uint32_t streu_u(std::uint32_t n) {
  std::uint32_t h = n * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28) + 4)) ^ h) * 277803737u;
  return (h >> 22) ^ h;
}

float streu(std::uint32_t n) { return static_cast<float>(streu_u(n)) * 0x1p-32f; }

std::vector<std::uint8_t> make_noise_picture() {
  constexpr std::uint32_t N = RAUSCHEN_SEITE;
  std::vector<std::uint8_t> bytes(std::size_t{N} * N * 4);
  Xorshift zufall;
  for (std::uint32_t c = 0; c < 4; ++c) {
    // Channel c has e = 8 << c table cells per side, so channel 2 uses 32.
    const std::uint32_t e = 8u << c;
    std::vector<double> tafel(std::size_t{e} * e);
    for (double& v : tafel) v = zufall.next();
    // Each lattice value is half the shared table entry, which repeats every e cells, and half a
    // hash of channel, octave and cell.
    const auto gitter = [&](std::uint32_t m, std::uint32_t i, std::uint32_t j) {
      const double hash = static_cast<double>(streu_u(31 * c + m + 7919 * i + 104729 * j)) * 0x1p-32;
      return 0.5 * tafel[(i % e) + (j % e) * e] + 0.5 * hash;
    };
    for (std::uint32_t y = 0; y < N; ++y) {
      for (std::uint32_t x = 0; x < N; ++x) {
        double summe = 0;
        // There are two octaves of k = e and 2e cells across the picture, weighted 1 and 0.5.
        // Indices wrap modulo k, so the picture tiles. For example, for c = 1 and m = 2, pixel x =
        // 100 gives u = 100/256 × 32 = 12.5, cell 12 and fx 0.5.
        for (std::uint32_t m = 1; m <= 2; ++m) {
          const std::uint32_t k = e * m;
          const double u = static_cast<double>(x) / N * k, v = static_cast<double>(y) / N * k;
          const double fx = u - std::floor(u), fy = v - std::floor(v);
          const std::uint32_t x0 = static_cast<std::uint32_t>(std::floor(u)) % k, x1 = (x0 + 1) % k;
          const std::uint32_t y0 = static_cast<std::uint32_t>(std::floor(v)) % k, y1 = (y0 + 1) % k;
          const double sx = smooth(fx), sy = smooth(fy);
          const double oben = gitter(m, x0, y0) + (gitter(m, x1, y0) - gitter(m, x0, y0)) * sx;
          const double unten = gitter(m, x0, y1) + (gitter(m, x1, y1) - gitter(m, x0, y1)) * sx;
          summe += (m == 1 ? 1.0 : 0.5) * (oben + (unten - oben) * sy);
        }
        // Dividing by 1.5, the sum of the weights, brings the value back to 0–1. It is then
        // truncated to a byte.
        const double wert = std::clamp(summe / 1.5, 0.0, 1.0) * 255;
        bytes[(std::size_t{y} * N + x) * 4 + c] = static_cast<std::uint8_t>(wert);
      }
    }
  }
  return bytes;
}

// Each logo texel averages four source texels taken at the quarter and three-quarter points of its
// cell. `spalte` and `zeile` map logo coordinates into a fixed region of the source, clamped to
// its edge. `zeile` flips the rows, and alpha is always 255.
std::vector<std::uint8_t> cut_logo(std::uint32_t breite, std::uint32_t hoehe, std::span<const std::uint8_t> fluegel) {
  const auto spalte = [&](double s) {
    return std::min(static_cast<std::uint32_t>(std::floor(s / LOGO_BREITE * 832 + 605)), breite - 1);
  };
  const auto zeile = [&](double s) {
    return std::min(static_cast<std::uint32_t>(std::floor((1 - s / LOGO_HOEHE) * 416 + 23)), hoehe - 1);
  };
  const auto byte = [&](std::uint32_t x, std::uint32_t y, int kanal) {
    return fluegel[(std::size_t{y} * breite + x) * 4 + kanal];
  };
  std::vector<std::uint8_t> logo(std::size_t{LOGO_BREITE} * LOGO_HOEHE * 4);
  for (std::uint32_t r = 0; r < LOGO_HOEHE; ++r) {
    const std::uint32_t ya = zeile(r + 0.25), yb = zeile(r + 0.75);
    for (std::uint32_t i = 0; i < LOGO_BREITE; ++i) {
      const std::uint32_t xa = spalte(i + 0.25), xb = spalte(i + 0.75);
      std::uint8_t* ziel = &logo[(std::size_t{r} * LOGO_BREITE + i) * 4];
      for (int k = 0; k < 3; ++k) {
        const double mittel = (srgb_to_linear(byte(xa, ya, k)) + srgb_to_linear(byte(xb, ya, k)) +
                               srgb_to_linear(byte(xa, yb, k)) + srgb_to_linear(byte(xb, yb, k))) /
                              4;
        // The average is converted back to sRGB, and adding 0.5 before truncation rounds it to the
        // nearest byte.
        ziel[k] = static_cast<std::uint8_t>(std::clamp(linear_to_srgb(mittel) * 255 + 0.5, 0.0, 255.0));
      }
      ziel[3] = 255;
    }
  }
  return logo;
}

}  // namespace quorvalen
