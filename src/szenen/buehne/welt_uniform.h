// The world uniform every stage and scene shader reads (group 0, binding 0): cameras of this
// and the previous frame, sun and shadow projection, sky, fog, lamps and rubber strips. Scenes
// describe their frame in an Aufnahme; the uniform is computed from it once per frame.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "szenen/buehne/matrizen.h"

namespace quorvalen {

using Vec4f = std::array<float, 4>;

inline constexpr std::size_t SPUREN = 8;
inline constexpr std::size_t LAMPEN = 8;
inline constexpr float BILD_BREITE = 2560;
inline constexpr float BILD_HOEHE = 1440;
inline constexpr float SONNENSCHEIBE_COS = 0.99998891f;  // cosine of a 0.27 degree radius

// A rubber strip along x: lage = (x start, x end, z of the centre line, half width),
// art = (coverage, 0 none; run-in length; soft end length; run-out length, 0 none).
struct Spur {
  Vec4f lage{};
  Vec4f art{};
};

// ort = (position, range), farbe = (rgb strength, cosine of the half cone, -1.5 or below a
// point light), richtung = (unit direction of the beam, softness of the cone edge).
struct Lampe {
  Vec4f ort{};
  Vec4f farbe{};
  Vec4f richtung{};
};

struct Welt {
  Mat4 sicht_proj;
  Mat4 vorher;
  Mat4 sicht;
  Mat4 schatten;
  Mat4 inv_sicht_proj;
  Vec4f kamera;
  Vec4f sonne;
  Vec4f sonnen_farbe;
  Vec4f himmel_oben;
  Vec4f himmel_horizont;
  Vec4f boden;
  Vec4f nebel;
  Vec4f bild;
  Vec4f szene;
  Vec4f szene2;
  std::array<Spur, SPUREN> gummi;
  std::array<Lampe, LAMPEN> lampen;
};

static_assert(sizeof(Spur) == 32);
static_assert(sizeof(Lampe) == 48);
static_assert(sizeof(Welt) == 1120);
static_assert(offsetof(Welt, vorher) == 64);
static_assert(offsetof(Welt, sicht) == 128);
static_assert(offsetof(Welt, schatten) == 192);
static_assert(offsetof(Welt, inv_sicht_proj) == 256);
static_assert(offsetof(Welt, kamera) == 320);
static_assert(offsetof(Welt, sonne) == 336);
static_assert(offsetof(Welt, sonnen_farbe) == 352);
static_assert(offsetof(Welt, himmel_oben) == 368);
static_assert(offsetof(Welt, himmel_horizont) == 384);
static_assert(offsetof(Welt, boden) == 400);
static_assert(offsetof(Welt, nebel) == 416);
static_assert(offsetof(Welt, bild) == 432);
static_assert(offsetof(Welt, szene) == 448);
static_assert(offsetof(Welt, szene2) == 464);
static_assert(offsetof(Welt, gummi) == 480);
static_assert(offsetof(Welt, lampen) == 736);

struct Farbe3 {
  float r = 0, g = 0, b = 0;
};

// The weather of a frame, 22 values.
struct Wetter {
  float sonne_hoehe = 0;     // elevation above the horizon, degrees
  float sonne_richtung = 0;  // azimuth, degrees
  float sonne_staerke = 0;
  Farbe3 sonnen_farbe;
  Farbe3 himmel_oben;  // zenith
  Farbe3 himmel_horizont;
  Farbe3 boden;  // light from below
  Farbe3 nebel_farbe;
  float nebel_dichte = 0;  // per m
  float wolken = 0;        // 0..1
  float sterne = 0;        // 0..1
  float belichtung = 0;    // exposure of the final pass
};
static_assert(sizeof(Wetter) == 22 * sizeof(float));

// A frame's lamps, kept in place: the uniform holds eight, and lamps added beyond them are
// dropped, so that a frame's list never allocates.
class Lampenliste {
 public:
  Lampenliste() = default;
  Lampenliste(std::initializer_list<Lampe> lampen) {
    for (const Lampe& l : lampen) push_back(l);
  }
  void push_back(const Lampe& l) {
    if (anzahl_ < LAMPEN) lampen_[anzahl_++] = l;
  }
  std::size_t size() const { return anzahl_; }
  bool empty() const { return anzahl_ == 0; }
  const Lampe& operator[](std::size_t i) const { return lampen_[i]; }
  const Lampe* begin() const { return lampen_.data(); }
  const Lampe* end() const { return lampen_.data() + anzahl_; }

 private:
  std::array<Lampe, LAMPEN> lampen_{};
  std::size_t anzahl_ = 0;
};

// What a scene tells about its frame.
struct Aufnahme {
  Lampenliste lampen;  // the first eight lamps added
  Wetter wetter;
  Vec4f szene{};
  std::array<Spur, SPUREN> gummi{};
  Kamera kamera;
  Kamera kamera_vorher;
  float zeit = 0;  // scene time, s
  Vec3 schatten_mitte;
  float schatten_halbe_groesse = 1;  // m
  std::array<float, 3> szene2{};
};

// Unit vector towards the sun; straight up when the angles give no direction.
Vec3 sun_direction(float hoehe_grad, float richtung_grad);

// The sun's shadow-map projection: an orthographic, reversed-depth box of the half size
// around the focus, seen from 2 x half size + 40 m along the sun direction.
Mat4 sun_shadow_matrix(Vec3 sonne, Vec3 mitte, float halbe_groesse);

Welt make_world_uniform(const Aufnahme& aufnahme);

}  // namespace quorvalen
