#include "szenen/figuren/figur_netz.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>

#include <xmmintrin.h>

#include "szenen/figuren/haltung.h"

namespace quorvalen {
namespace {

constexpr float ZWEI_PI = 6.2831853f;
constexpr float PI = 3.1415927f;
constexpr Vec3 OBEN{0, 1, 0};
constexpr std::uint32_t FAECHER = 22;  // outline vertices of a flat fan

float power_sign(float x, float exponent) {
  const float m = std::pow(std::abs(x), 2.0f / exponent);
  return x < 0 ? -m : m;
}

float smoothstep01(float x) {
  const float k = std::clamp(x, 0.0f, 1.0f);
  return k * k * (3.0f - 2.0f * k);
}

Vec3 mix(Vec3 a, Vec3 b, float f) { return a + f * (b - a); }

// v without its part along `richtung`, normalised; the x axis (or the y axis) treated the same
// way when v is nearly parallel.
Vec3 across(Vec3 v, Vec3 richtung) {
  for (const Vec3 kandidat : {v, Vec3{1, 0, 0}, Vec3{0, 1, 0}}) {
    const Vec3 rest = kandidat - dot(kandidat, richtung) * richtung;
    if (length(rest) >= 1e-4f) return normalize_or(rest, OBEN);
  }
  return Vec3{0, 0, 1};
}

// The superellipse's factors power_sign(cos a) and power_sign(sin a) at the angles
// a = j / teile x bogen, j = 0..teile. The figures use a handful of shapes (segment count,
// exponent, full turn or half turn) over and over, and these powers were most of their cost
// every frame: each shape's factors are worked out once per thread and kept.
struct Faktoren {
  std::uint32_t teile;
  float exponent;
  float bogen;
  std::vector<float> c, s;
};

const Faktoren& factors(std::uint32_t teile, float exponent, float bogen) {
  thread_local std::deque<Faktoren> bekannt;  // a deque keeps the references it gave out
  for (const Faktoren& f : bekannt) {
    if (f.teile == teile && f.exponent == exponent && f.bogen == bogen) return f;
  }
  Faktoren& f = bekannt.emplace_back(Faktoren{teile, exponent, bogen, {}, {}});
  for (std::uint32_t j = 0; j <= teile; ++j) {
    const float a = static_cast<float>(j) / static_cast<float>(teile) * bogen;
    f.c.push_back(power_sign(std::cos(a), exponent));
    f.s.push_back(power_sign(std::sin(a), exponent));
  }
  return f;
}

// Round a ring: the full turn of its outline.
const Faktoren& superellipse(std::uint32_t segmente, float exponent) { return factors(segmente, exponent, ZWEI_PI); }

// A blob's floor heights round its outline, kept per thread and refilled in place: the figures
// are meshed every frame, and once the list has grown that allocates nothing.
std::vector<float>& floor_heights() {
  thread_local std::vector<float> boeden;
  return boeden;
}

// Outline point of a ring with the factors of its angle: 0 at the front, a quarter turn at the side.
Vec3 outline(const Ring& ring, Vec3 seite, float c, float s) {
  return ring.mitte + c * ring.r2 * ring.vorn + s * ring.r1 * seite;
}
Vec3 ring_side(const Ring& ring) { return normalize_or(cross(ring.richtung, ring.vorn), OBEN); }

// Rows of (n + 1) vertices joined by two triangles per segment.
void join_rows(std::vector<std::uint32_t>* indizes, std::uint32_t erste, std::uint32_t reihen, std::uint32_t segmente) {
  if (indizes == nullptr) return;
  const std::uint32_t breite = segmente + 1;
  for (std::uint32_t r = 0; r + 1 < reihen; ++r) {
    for (std::uint32_t j = 0; j < segmente; ++j) {
      const std::uint32_t a = erste + r * breite + j, b = a + 1, c = a + breite, d = c + 1;
      indizes->insert(indizes->end(), {a, c, b, b, c, d});
    }
  }
}

// A normal from the neighbours across a row and along the rows, turned away from `mitte`.
Vec3 grid_normal(const std::vector<Ecke>& e, std::uint32_t erste, std::uint32_t reihen, std::uint32_t segmente,
                 std::uint32_t r, std::uint32_t j, Vec3 mitte) {
  const std::uint32_t breite = segmente + 1;
  auto at = [&](std::uint32_t rr, std::uint32_t jj) { return e[erste + rr * breite + jj].ort; };
  const std::uint32_t links = j == 0 ? segmente - 1 : j - 1;
  const std::uint32_t rechts = j == segmente ? 1 : j + 1;
  const Vec3 quer = at(r, rechts) - at(r, links);
  const Vec3 laengs = at(std::min(r + 1, reihen - 1), j) - at(r == 0 ? 0 : r - 1, j);
  Vec3 n = normalize_or(cross(quer, laengs), Vec3{});
  if (dot(n, at(r, j) - mitte) < 0) n = -n;
  return n;
}

// grid_normal for every vertex of the grid, `mitte(r)` the centre of row r. Inside a row
// (away from its ends, whose neighbours wrap round) four vertices are done at a time, with the
// same operations in the same order as grid_normal, so each lane gives grid_normal's bits:
// the figures are meshed every frame, and the square root and division per vertex were the
// largest part of it. The grid's positions are first laid out by coordinate, so that the
// neighbours of four vertices are four consecutive floats instead of twelve scattered ones.
using Vier = float __attribute__((vector_size(16)));
struct Vier3 {
  Vier x, y, z;
};

// The grid's positions by coordinate, kept per thread and refilled in place.
struct Spalten {
  std::vector<float> x, y, z;
};
Spalten& grid_columns() {
  thread_local Spalten spalten;
  return spalten;
}

Vier load_four(const float* p) {
  Vier v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
Vier3 positions(const Spalten& s, std::size_t i) {
  return {load_four(s.x.data() + i), load_four(s.y.data() + i), load_four(s.z.data() + i)};
}

// Normals of the four vertices from reihe[j] on, inside a row (1 <= j, j + 4 <= segmente);
// `hier`, `nach` and `vor` are where the row and its neighbours start in the columns.
void four_normals(Ecke* reihe, const Spalten& s, std::size_t hier, std::size_t nach, std::size_t vor, std::uint32_t j,
                  Vec3 m) {
  const Vier3 rechts = positions(s, hier + j + 1), links = positions(s, hier + j - 1);
  const Vier3 oben = positions(s, nach + j), unten = positions(s, vor + j), p = positions(s, hier + j);
  const Vier qx = rechts.x - links.x, qy = rechts.y - links.y, qz = rechts.z - links.z;
  const Vier lx = oben.x - unten.x, ly = oben.y - unten.y, lz = oben.z - unten.z;
  const Vier cx = qy * lz - qz * ly, cy = qz * lx - qx * lz, cz = qx * ly - qy * lx;
  const Vier laenge = _mm_sqrt_ps(cx * cx + cy * cy + cz * cz);
  const Vier kehrwert = 1.0f / laenge;
  const auto gueltig = laenge > 1e-12f;
  Vier nx = gueltig ? kehrwert * cx : Vier{}, ny = gueltig ? kehrwert * cy : Vier{},
       nz = gueltig ? kehrwert * cz : Vier{};
  const auto innen = nx * (p.x - m.x) + ny * (p.y - m.y) + nz * (p.z - m.z) < 0;
  nx = innen ? -nx : nx;
  ny = innen ? -ny : ny;
  nz = innen ? -nz : nz;
  for (int k = 0; k < 4; ++k) reihe[j + k].normale = Vec3{nx[k], ny[k], nz[k]};
}

template <class Mitte>
void grid_normals(std::vector<Ecke>& e, std::uint32_t erste, std::uint32_t reihen, std::uint32_t segmente,
                  const Mitte& mitte) {
  const std::uint32_t breite = segmente + 1;
  Spalten& s = grid_columns();
  const std::size_t n = std::size_t{reihen} * breite;
  s.x.resize(n);
  s.y.resize(n);
  s.z.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& p = e[erste + i].ort;
    s.x[i] = p.x;
    s.y[i] = p.y;
    s.z[i] = p.z;
  }
  for (std::uint32_t r = 0; r < reihen; ++r) {
    const Vec3 m = mitte(r);
    Ecke* reihe = e.data() + erste + r * breite;
    const std::size_t hier = std::size_t{r} * breite;
    const std::size_t nach = std::size_t{std::min(r + 1, reihen - 1)} * breite;
    const std::size_t vor = std::size_t{r == 0 ? 0 : r - 1} * breite;
    std::uint32_t j = 1;
    for (; j + 4 <= segmente; j += 4) four_normals(reihe, s, hier, nach, vor, j, m);
    // The rest of the row's inside as one more group of four ending at its last inner vertex:
    // the vertices it does again get the same bits again.
    if (j < segmente && segmente >= 5) {
      four_normals(reihe, s, hier, nach, vor, segmente - 4, m);
      j = segmente;
    }
    for (; j < segmente; ++j) reihe[j].normale = grid_normal(e, erste, reihen, segmente, r, j, m);
    reihe[0].normale = grid_normal(e, erste, reihen, segmente, r, 0, m);
    reihe[segmente].normale = grid_normal(e, erste, reihen, segmente, r, segmente, m);
  }
}

}  // namespace

float floor_hand(float) { return -2.0f; }
float floor_boot(float) { return -0.86f; }
float floor_helmet(float laenge) {
  const float c = std::max(std::cos(laenge), 0.0f);
  return -0.74f - 0.18f * c * c;
}

LimbRings limb_rings(Vec3 a, Vec3 b, Vec3 c, float vorlauf, float rundung, std::span<const Stuetzpunkt> tabelle,
                     Vec3 bezug, float uv_versatz, float groesse) {
  const Vec3 ab = normalize_or(b - a, OBEN), bc = normalize_or(c - b, OBEN);
  const float lab = length(b - a), lbc = length(c - b);
  const float r = std::min({rundung, 0.45f * lab, 0.45f * lbc});
  const Vec3 b1 = b - r * ab, b2 = b + r * bc;
  struct Punkt {
    Vec3 ort;
    float abstand;
    Vec3 knochen;
  };
  std::array<Punkt, std::tuple_size_v<LimbRings>> punkte;
  std::size_t n = 0;
  for (const float f : {0.0f, 0.3f, 0.6f, 1.0f}) {
    const float d = -vorlauf * (1.0f - f);
    punkte[n++] = {a + d * ab, d, ab};
  }
  for (const float f : {0.25f, 0.5f, 0.75f}) punkte[n++] = {mix(a, b1, f), f * (lab - r), ab};
  for (int k = 0; k <= 6; ++k) {
    const float s = static_cast<float>(k) / 6.0f;
    const Vec3 p = (1 - s) * (1 - s) * b1 + 2 * s * (1 - s) * b + s * s * b2;
    punkte[n++] = {p, lab - r + 2 * r * s, k < 3 ? ab : bc};
  }
  for (const float f : {0.25f, 0.5f, 0.75f, 1.0f}) punkte[n++] = {mix(b2, c, f), lab + r + f * (lbc - r), bc};

  auto radius = [&](float d) {
    if (d <= tabelle.front().abstand) return tabelle.front().radius;
    for (std::size_t i = 1; i < tabelle.size(); ++i) {
      if (d <= tabelle[i].abstand) {
        const float f = (d - tabelle[i - 1].abstand) / (tabelle[i].abstand - tabelle[i - 1].abstand);
        return tabelle[i - 1].radius + f * (tabelle[i].radius - tabelle[i - 1].radius);
      }
    }
    return tabelle.back().radius;
  };

  LimbRings ringe;
  Vec3 vorn = bezug;
  for (std::size_t i = 0; i < punkte.size(); ++i) {
    const Vec3 nach = punkte[std::min(i + 1, punkte.size() - 1)].ort;
    const Vec3 vor = punkte[i == 0 ? 0 : i - 1].ort;
    const Vec3 d = nach - vor;
    const Vec3 richtung = length(d) < 1e-6f ? punkte[i].knochen : normalize_or(d, punkte[i].knochen);
    vorn = across(vorn, richtung);
    const float r1 = radius(punkte[i].abstand) * groesse;
    ringe[i] = {punkte[i].ort, richtung, vorn, r1, 1.04f * r1, punkte[i].abstand + uv_versatz};
  }
  return ringe;
}

void sweep_tube(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, std::span<const Ring> ringe,
                std::uint32_t segmente, float exponent, std::uint32_t material) {
  const std::uint32_t erste = static_cast<std::uint32_t>(ecken.size());
  const Faktoren& u = superellipse(segmente, exponent);
  // Grown once and written in place: a figure has thousands of vertices every frame.
  ecken.resize(erste + ringe.size() * (segmente + 1));
  Ecke* ziel = ecken.data() + erste;
  for (const Ring& ring : ringe) {
    const Vec3 seite = ring_side(ring);
    for (std::uint32_t j = 0; j <= segmente; ++j) {
      *ziel++ = {outline(ring, seite, u.c[j], u.s[j]),
                 {},
                 material,
                 {static_cast<float>(j) / static_cast<float>(segmente), ring.wert}};
    }
  }
  const std::uint32_t reihen = static_cast<std::uint32_t>(ringe.size());
  grid_normals(ecken, erste, reihen, segmente, [&](std::uint32_t r) { return ringe[r].mitte; });
  join_rows(indizes, erste, reihen, segmente);
}

void cap_ring(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, const Ring& ring, std::uint32_t material,
              Vec3 normale) {
  const std::uint32_t mitte = static_cast<std::uint32_t>(ecken.size());
  ecken.push_back({ring.mitte, normale, material, {0, ring.wert}});
  const Faktoren& u = superellipse(FAECHER, 2.4f);
  const Vec3 seite = ring_side(ring);
  for (std::uint32_t k = 0; k < FAECHER; ++k) {
    ecken.push_back(
        {outline(ring, seite, u.c[k], u.s[k]), normale, material, {static_cast<float>(k) / FAECHER, ring.wert}});
  }
  if (indizes == nullptr) return;
  // Wind each triangle so that it faces along the normal.
  const Vec3 a = ecken[mitte + 1].ort - ring.mitte, b = ecken[mitte + 2].ort - ring.mitte;
  const bool vorwaerts = dot(cross(a, b), normale) >= 0;
  for (std::uint32_t k = 0; k < FAECHER; ++k) {
    const std::uint32_t p = mitte + 1 + k, q = mitte + 1 + (k + 1) % FAECHER;
    if (vorwaerts) indizes->insert(indizes->end(), {mitte, p, q});
    else indizes->insert(indizes->end(), {mitte, q, p});
  }
}

void closed_blob(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, Vec3 mitte, Vec3 seite, Vec3 oben,
                 Vec3 vorn, std::uint32_t ringe, std::uint32_t segmente, float exponent, std::uint32_t material,
                 const Boden& boden) {
  const std::uint32_t erste = static_cast<std::uint32_t>(ecken.size());
  const Faktoren& u = superellipse(segmente, exponent);
  const Faktoren& breite = factors(ringe, exponent, PI);  // latitude rows from the top down
  std::vector<float>& boeden = floor_heights();
  boeden.clear();
  for (std::uint32_t j = 0; j <= segmente; ++j)
    boeden.push_back(boden(static_cast<float>(j) / static_cast<float>(segmente) * ZWEI_PI));
  ecken.resize(erste + std::size_t{ringe + 1} * (segmente + 1));
  Ecke* ziel = ecken.data() + erste;
  for (std::uint32_t i = 0; i <= ringe; ++i) {
    const float c = breite.c[i];
    const float s = breite.s[i];
    for (std::uint32_t j = 0; j <= segmente; ++j) {
      const float f = boeden[j];
      const float y = std::max(c, f);
      const Vec3 p = mitte + y * oben + s * u.c[j] * vorn + s * u.s[j] * seite;
      *ziel++ = {p, {}, material, {static_cast<float>(j) / static_cast<float>(segmente), y}};
    }
  }
  const Vec3 hoch = normalize_or(oben, OBEN);
  const std::uint32_t reihen = ringe + 1;
  grid_normals(ecken, erste, reihen, segmente, [&](std::uint32_t) { return mitte; });
  for (std::uint32_t i = 0; i < reihen; ++i) {
    for (std::uint32_t j = 0; j <= segmente; ++j) {
      Vec3& n = ecken[erste + i * (segmente + 1) + j].normale;
      if (i == 0) n = hoch;
      else if (i == ringe || breite.c[i] < boeden[j]) n = -hoch;  // the flat floor
    }
  }
  join_rows(indizes, erste, reihen, segmente);
}

namespace {

void build_figure(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, const Figur& figur) {
  const float s = figur.groesse;
  const Gerippe g = skeleton_of(figur);
  const Vec3 c = g.rumpf_oben;

  // Torso: a quadratic spine from the pelvis to the neck, bending towards the chest's up axis.
  constexpr std::array<float, 11> U{-0.16f, -0.08f, 0.04f, 0.22f, 0.42f, 0.62f, 0.8f, 0.91f, 0.98f, 1.04f, 1.09f};
  constexpr std::array<float, 11> BREITE{0.115f, 0.16f,  0.172f, 0.158f, 0.166f, 0.184f,
                                         0.199f, 0.196f, 0.145f, 0.074f, 0.062f};
  constexpr std::array<float, 11> TIEFE{0.09f,  0.118f, 0.124f, 0.11f, 0.117f, 0.128f,
                                        0.126f, 0.11f,  0.09f,  0.07f, 0.062f};
  constexpr std::array<float, 11> VERSATZ{-0.005f, -0.018f, -0.012f, 0, 0.01f, 0.02f, 0.016f, 0.002f, -0.004f, 0, 0};
  const Vec3 p0 = g.becken, p2 = g.hals;
  const float l = std::max(length(p2 - p0), 0.001f);
  const Vec3 p1 = p0 + 0.5f * l * normalize_or(0.3f * c + 0.7f * OBEN, OBEN);
  std::array<Ring, U.size()> rumpf;
  for (std::size_t i = 0; i < U.size(); ++i) {
    const float u = U[i];
    Vec3 mitte, tangente;
    if (u <= 0) {
      tangente = 2.0f * (p1 - p0);
      mitte = p0 + u * tangente;
    } else if (u >= 1) {
      tangente = 2.0f * (p2 - p1);
      mitte = p2 + (u - 1) * tangente;
    } else {
      mitte = (1 - u) * (1 - u) * p0 + 2 * u * (1 - u) * p1 + u * u * p2;
      tangente = 2 * (1 - u) * (p1 - p0) + 2 * u * (p2 - p1);
    }
    const Vec3 richtung = normalize_or(tangente, OBEN);
    const Vec3 vorn = across(mix(g.unten_vorn, g.oben_vorn, smoothstep01((u - 0.15f) / 0.6f)), richtung);
    rumpf[i] = {mitte + VERSATZ[i] * s * vorn, richtung, vorn, BREITE[i] * s, TIEFE[i] * s, u};
  }
  sweep_tube(ecken, indizes, rumpf, 22, 2.4f, mat::M_RUMPF);
  cap_ring(ecken, indizes, rumpf.front(), mat::M_RUMPF, -rumpf.front().richtung);
  cap_ring(ecken, indizes, rumpf.back(), mat::M_HAUBE, rumpf.back().richtung);

  constexpr Stuetzpunkt BEIN[] = {{-0.06f, 0.092f}, {0, 0.098f},     {0.1f, 0.093f},  {0.28f, 0.082f},
                                  {0.4f, 0.068f},   {0.45f, 0.065f}, {0.51f, 0.063f}, {0.6f, 0.066f},
                                  {0.72f, 0.057f},  {0.84f, 0.048f}, {0.92f, 0.045f}};
  constexpr Stuetzpunkt ARM[] = {{-0.03f, 0.06f}, {0, 0.063f},     {0.1f, 0.059f},  {0.24f, 0.052f}, {0.29f, 0.05f},
                                 {0.35f, 0.05f},  {0.46f, 0.044f}, {0.55f, 0.038f}, {0.58f, 0.037f}};
  // Pairs run from the -x side to the +x side.
  for (int k = 0; k < 2; ++k) {
    const auto bein =
        limb_rings(g.hueften[k], g.knie[k], g.knoechel[k], 0.06f * s, 0.07f * s, BEIN, g.unten_vorn, 0, s);
    sweep_tube(ecken, indizes, bein, 14, 2.0f, mat::M_ANZUG);
  }
  for (int k = 0; k < 2; ++k) {
    const auto arm =
        limb_rings(g.schultern[k], g.ellbogen[k], g.haende[k], 0.03f * s, 0.045f * s, ARM, g.oben_vorn, 2, s);
    sweep_tube(ecken, indizes, arm, 12, 2.0f, mat::M_ANZUG);
    const Vec3 a = normalize_or(g.ellbogen[k] - g.schultern[k], OBEN);
    const Vec3 f = across(g.oben_vorn, a);
    closed_blob(ecken, indizes, g.schultern[k] + 0.022f * s * a + 0.012f * s * c,
                0.068f * s * normalize_or(cross(a, f), OBEN), 0.074f * s * a, 0.07f * s * f, 6, 12, 2.0f, mat::M_ANZUG,
                floor_hand);
  }
  for (int k = 0; k < 2; ++k) {
    const Vec3 unterarm = g.haende[k] - g.ellbogen[k];
    const Vec3 b = length(unterarm) < 1e-5f ? Vec3{0, -1, 0} : normalize_or(unterarm, Vec3{0, -1, 0});
    const Vec3 vorn = across(g.oben_vorn, b);
    const Ring manschette[2] = {{g.haende[k] - 0.035f * s * b, b, vorn, 0.047f * s, 0.044f * s, -1},
                                {g.haende[k] + 0.012f * s * b, b, vorn, 0.045f * s, 0.04f * s, -1}};
    sweep_tube(ecken, indizes, manschette, 12, 2.0f, mat::M_HANDSCHUH);
    const Vec3 quer = across(g.oben_seite, b);
    closed_blob(ecken, indizes, g.haende[k] + 0.055f * s * b, 0.048f * s * quer, 0.078f * s * b,
                0.032f * s * normalize_or(cross(quer, b), OBEN), 6, 12, 2.6f, mat::M_HANDSCHUH, floor_hand);
  }
  for (int k = 0; k < 2; ++k) {
    const Vec3 f = g.fuss_richtung[k], u = g.schienbein_richtung[k];
    closed_blob(ecken, indizes, g.knoechel[k] + 0.05f * s * f + 0.066f * s * u,
                0.056f * s * normalize_or(cross(u, f), OBEN), 0.068f * s * u, 0.15f * s * f, 7, 12, 3.0f,
                mat::M_STIEFEL, floor_boot);
  }
  const Vec3 h = normalize_or(c + OBEN, OBEN);
  const Vec3 hals_kopf = normalize_or(g.kopf - g.hals, OBEN);
  const Ring haube[2] = {
      {g.hals - 0.03f * s * c, c, across(g.oben_vorn, c), 0.056f * s, 0.058f * s, 0},
      {g.kopf - 0.07f * s * h, hals_kopf, across(g.oben_vorn, hals_kopf), 0.052f * s, 0.055f * s, 1}};
  sweep_tube(ecken, indizes, haube, 12, 2.0f, mat::M_HAUBE);
  const Vec3 helm_vorn = across(g.oben_vorn, h);
  const std::size_t helm = ecken.size();
  closed_blob(ecken, indizes, g.kopf + 0.018f * s * h, 0.122f * s * normalize_or(cross(h, helm_vorn), OBEN),
              0.134f * s * h, 0.144f * s * helm_vorn, 12, 26, 2.25f, mat::M_HELM, floor_helmet);
  for (std::size_t i = helm; i < ecken.size(); ++i) ecken[i].uv.y *= 0.142f;
}

}  // namespace

void build_figure_mesh(Netz& netz, const Figur& figur) { build_figure(netz.ecken, &netz.indizes, figur); }

void build_figure_vertices(std::vector<Ecke>& ecken, const Figur& figur) { build_figure(ecken, nullptr, figur); }

}  // namespace quorvalen
