/*
 * Fills the drive table once. Braking comes from a closed-form profile up to T_ABFAHRT, and the
 * pull-away is integrated step by step from rest in the box. Each row also holds the wheel angles,
 * the rear slip and a pitch spring driven by the acceleration. sample_keyframes reads any time by
 * blending two rows, and build_pit_puffs walks the finished table with it, so build_pit_drive must
 * run first.
 */
#include "szenen/boxenstopp/boxenstopp_fahrt.h"

#include <algorithm>
#include <cmath>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/vektor.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

constexpr float SCHRITT = 0.001f;  // table step, s
constexpr float ANFANG = -0.5f;    // time of row 0
// Position at t = 0: cruising 22 t from here gives 0.3695 m at 1.7 s, and the pieces join up so
// the car stops exactly at BOX_WEG at T_HALT.
constexpr float WEG_BEI_NULL = -37.03049f;
// Rolled distances are counted from the t = 0 position: 17.5 m at T_VORNE minus WEG_BEI_NULL gives
// 54.53049, and 21 m at T_HINTEN gives the rear value.
constexpr float VORNE_GESPERRT = 54.53049f;   // distance rolled when the front wheels lock
constexpr float HINTEN_GESPERRT = 58.03049f;  // the same for the rear wheels
constexpr float ZWEI_PI = 6.2831853f;
constexpr float PI = 3.1415927f;

// Position, speed and deceleration on the way into the box: cruising, a jerk onto the brakes,
// full braking, then harder grip lost as first the front and then the rear wheels lock.
struct Profil {
  float s, v, a;
};
Profil braking_profile(float t) {
  if (t <= 1.7f) return {22 * t + WEG_BEI_NULL, 22, 0};
  if (t <= 1.82f) {
    const float m = t - 1.7f;
    // Over 0.12 s the deceleration climbs linearly to 11.5 m/s², so speed falls by 0.69 to the
    // 21.31 m/s that the next piece starts from.
    return {0.36950994f + 22 * m - 11.5f * m * m * m / 0.72f, 22 - 11.5f * m * m / 0.24f, -11.5f * m / 0.12f};
  }
  if (t <= T_VORNE) {
    const float m = t - 1.82f;
    return {2.9819098f + 21.31f * m - 5.75f * m * m, 21.31f - 11.5f * m, -11.5f};
  }
  if (t <= T_HINTEN) {
    const float m = t - T_VORNE;
    return {17.5f + 10.963576f * m - 4.9f * m * m, 10.963576f - 9.8f * m, -9.8f};
  }
  if (t <= T_HALT) {
    const float m = t - T_HINTEN;
    // Each piece starts from the end position and speed of the one before; 7.1833143 - 8.6 ×
    // 0.835269 s reaches 0 exactly at T_HALT.
    return {21 + 7.1833143f * m - 4.3f * m * m, 7.1833143f - 8.6f * m, -8.6f};
  }
  return {BOX_WEG, 0, 0};
}

// Angle of the flat spot on the tyre: the part that touched the ground while the wheel slid.
float flat_spot_angle(float gesperrt) {
  // fmod keeps the sign of its first argument, hence the wrap into [0, 2π). The spot's angle plus
  // the locked spin angle is π, which flat_spot_thump reads as the spot on the ground; a locked
  // angle of 7 gives about 2.425.
  float w = std::fmod(PI - gesperrt, ZWEI_PI);
  if (w < 0) w += ZWEI_PI;
  return w;
}

class Xorshift32 {
 public:
  explicit Xorshift32(std::uint32_t saat) : x_(saat) {}
  float next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_ >> 8) / 16777216.0f;
  }

 private:
  std::uint32_t x_;
};

Woelkchen braking_puff(Xorshift32& z, const Fahrtzeile& k, Vec3 nabe, std::size_t rad, float m) {
  // The draws come in this fixed order whatever field they feed; reordering them changes every
  // later puff from the shared generator.
  const float xi1 = z.next(), xi2 = z.next(), xi3 = z.next(), xi4 = z.next(), xi5 = z.next(), xi6 = z.next(),
              xi7 = z.next(), xi8 = z.next(), xi9 = z.next(), xi10 = z.next(), xi11 = z.next();
  const float seite = rad % 2 == 0 ? -1.0f : 1.0f;
  Woelkchen w;
  // Car z runs along world x and car x along world -z, so the hub sits at (weg + z, BOX_Z - x);
  // the fourth entry is the birth time.
  w.geburt = {k.weg + nabe.z + 0.12f * xi2 - 0.06f, 0.05f + 0.04f * xi3, BOX_Z - nabe.x + 0.24f * xi4 - 0.12f, m};
  w.v0 = {0.35f * k.tempo + 0.4f * xi5 - 0.2f, 0.15f + 0.2f * xi6, seite * (0.25f + 0.3f * xi7) + 0.2f * xi8 - 0.1f,
          1.5f + 0.9f * xi9};
  w.art = {0.14f + 0.08f * xi10, 0.42f + 0.2f * xi11, rad < 2 ? 0.10f : 0.12f, xi1};
  return w;
}

Woelkchen wheelspin_puff(Xorshift32& z, const Fahrtzeile& k, Vec3 nabe, float sigma, float m) {
  Woelkchen w;
  w.geburt.at(0) = k.weg + nabe.z - 0.32f + 0.16f * z.next() - 0.08f;
  w.geburt.at(1) = 0.1f + 0.08f * z.next();
  w.geburt.at(2) = BOX_Z - nabe.x + 0.06f * sigma + 0.28f * z.next() - 0.14f;
  w.geburt.at(3) = m;
  w.v0.at(0) = 0.3f * k.tempo - k.schlupf * (0.08f + 0.1f * z.next());
  w.v0.at(1) = 0.45f + 0.6f * z.next();
  const float quer = sigma * (0.5f + 0.9f * z.next());
  w.v0.at(2) = quer + 0.8f * z.next() - 0.4f;
  w.v0.at(3) = 2.4f + 1.4f * z.next();
  w.art.at(0) = 0.22f + 0.16f * z.next();
  w.art.at(1) = 0.75f + 0.45f * z.next();
  w.art.at(2) = 0.13f;
  w.art.at(3) = z.next();
  return w;
}

}  // namespace

Fahrt build_pit_drive(const WagenModell& wagen) {
  Fahrt f;
  f.radmitten = wheel_pivots(wagen);
  f.radien = wheel_radii(wagen);
  for (std::size_t k = 0; k < RAEDER; ++k) {
    const WagenTeil& rad = wagen.teile[1 + k];
    const float lo = rad.kasten_min.x, hi = rad.kasten_max.x;
    // Both distances are positive. On even corners the inner face is at the box's min x, on odd
    // corners at its max x.
    f.innen[k] = k % 2 == 0 ? -lo : hi;
    f.aussen[k] = k % 2 == 0 ? hi : -lo;
    f.breiten[k] = hi - lo;
  }

  f.zeilen.resize(FAHRT_ZEILEN);
  float s = BOX_WEG, v = 0, w = 0;  // the drive-away, integrated from rest
  float p = 0, pv = 0;              // the body's pitch spring
  for (std::size_t i = 0; i < FAHRT_ZEILEN; ++i) {
    const float t = static_cast<float>(i) * SCHRITT + ANFANG;
    Fahrtzeile& z = f.zeilen[i];
    float omega = 0, df = 0, dr = 0;
    if (t < T_ABFAHRT) {
      const Profil pr = braking_profile(t);
      z.weg = pr.s;
      z.tempo = pr.v;
      z.beschleunigung = pr.a;
      // The wheels roll with the car until their axle locks and then hold that angle through the
      // stop, since the rolled distance is capped.
      df = std::min(pr.s - WEG_BEI_NULL, VORNE_GESPERRT);
      dr = std::min(pr.s - WEG_BEI_NULL, HINTEN_GESPERRT);
    } else {
      const float g = t - T_ABFAHRT;
      // Extra rear-wheel spin rises to 75 rad/s in 0.08 s and dies away with a 0.6 s time
      // constant.
      omega = 75 * smoothstep01(g / 0.08f) * std::exp(-g / 0.6f);
      const float a = 7 * smoothstep01(g / 0.12f) * (1 - v / 50);
      w += omega * SCHRITT;
      v += a * SCHRITT;
      s += v * SCHRITT;
      z.weg = s;
      z.tempo = v;
      z.beschleunigung = a;
      // Going on from the lock distances keeps the angles continuous: the last braking row also
      // has df = VORNE_GESPERRT, because s - WEG_BEI_NULL is 61.03 m there.
      df = std::max(s - BOX_WEG, 0.0f) + VORNE_GESPERRT;
      dr = std::max(s - BOX_WEG, 0.0f) + HINTEN_GESPERRT;
    }
    z.raeder = {df / f.radien[0], df / f.radien[1], dr / f.radien[2] + w, dr / f.radien[3] + w};
    z.schlupf = f.radien[2] * omega;
    z.nicken = p + 0.0015f * (omega / 75) * std::sin(81.68141f * t);
    // Speed is updated first, then the angle with the new speed, and the row keeps p from before
    // this step. Braking at -11.5 m/s² pulls the pitch towards 0.0276 rad.
    pv += ((-0.0024f * z.beschleunigung - p) * 114.092636f - 8.545133f * pv) * SCHRITT;
    p += pv * SCHRITT;
  }

  const std::array<float, RAEDER> tiefen{0.009f, 0.007f, 0.007f, 0.008f};
  // Read 10 ms after each lock, where both blended rows already hold the locked angle.
  const Fahrtzeile vorne = sample_keyframes(f.zeilen, T_VORNE + 0.01f);
  const Fahrtzeile hinten = sample_keyframes(f.zeilen, T_HINTEN + 0.01f);
  for (std::size_t k = 0; k < RAEDER; ++k)
    f.platten[k] = {tiefen[k], flat_spot_angle((k < 2 ? vorne : hinten).raeder[k])};
  return f;
}

Fahrtzeile sample_keyframes(const std::vector<Fahrtzeile>& zeilen, float t) {
  // Fractional row index, clamped so the ends hold. t = 0.0025 gives rows 502 and 503 half and
  // half; t = 20 gives i = 15999 with f = 1, the last row. At least two rows are needed.
  const float x = (t - ANFANG) / SCHRITT;
  const float hoechster = static_cast<float>(zeilen.size() - 2);
  const float i = std::min(std::floor(std::max(0.0f, x)), hoechster);
  const float f = std::clamp(x - i, 0.0f, 1.0f);
  const Fahrtzeile& a = zeilen[static_cast<std::size_t>(i)];
  const Fahrtzeile& b = zeilen[static_cast<std::size_t>(i) + 1];
  const auto mix = [f](float u, float w) { return u + (w - u) * f; };
  Fahrtzeile z;
  for (std::size_t k = 0; k < RAEDER; ++k) z.raeder[k] = mix(a.raeder[k], b.raeder[k]);
  z.weg = mix(a.weg, b.weg);
  z.tempo = mix(a.tempo, b.tempo);
  z.beschleunigung = mix(a.beschleunigung, b.beschleunigung);
  z.nicken = mix(a.nicken, b.nicken);
  z.schlupf = mix(a.schlupf, b.schlupf);
  return z;
}

std::vector<Woelkchen> build_pit_puffs(const Fahrt& fahrt, std::size_t hoechstens) {
  constexpr float TAKT = 0.0005f;  // s between looks at the wheels
  Xorshift32 zufall(185358087u);
  std::vector<Woelkchen> puffs;
  // A locked wheel leaves a puff every 7 cm it slides.
  for (std::size_t rad = 0; rad < RAEDER; ++rad) {
    const float anfang = rad < 2 ? T_VORNE : T_HINTEN;
    float zuletzt = 0;
    bool erster = true;  // the first puff comes as the wheel locks
    // Steps of 0.5 ms, finer than the table, keep the 7 cm spacing close.
    for (float m = anfang; m < T_HALT; m += TAKT) {
      const Fahrtzeile k = sample_keyframes(fahrt.zeilen, m);
      if (!erster && k.weg - zuletzt < 0.07f) continue;
      erster = false;
      puffs.push_back(braking_puff(zufall, k, fahrt.radmitten[rad], rad, m));
      zuletzt = k.weg;
    }
  }
  // A spinning rear wheel smokes by how fast it spins.
  std::array<float, 2> zaehler{};
  // The two rear wheels take turns each step and share the generator with the braking puffs, so
  // the loop order fixes every puff.
  for (float m = T_ABFAHRT; m < 13.6f; m += TAKT) {
    const Fahrtzeile k = sample_keyframes(fahrt.zeilen, m);
    if (!(k.schlupf > 0.8f)) continue;
    for (std::size_t h = 0; h < 2; ++h) {
      // At the full 75 rad/s this gives 160 puffs per second per wheel, 0.08 per step, so one
      // every 12.5 steps; the fraction carries over.
      zaehler[h] += std::pow(k.schlupf / (75 * fahrt.radien[2]), 0.8f) * 160 * TAKT;
      for (; zaehler[h] >= 1; zaehler[h] -= 1)
        puffs.push_back(wheelspin_puff(zufall, k, fahrt.radmitten[2 + h], h == 0 ? -1.0f : 1.0f, m));
    }
  }
  // The cut drops spinning puffs before any braking puff.
  if (puffs.size() > hoechstens) puffs.resize(hoechstens);
  return puffs;
}

}  // namespace quorvalen
