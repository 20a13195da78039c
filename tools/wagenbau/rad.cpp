/*
 * Builds a wheel mesh of exact size, and a brake calliper. assemble stacks the tyre and rim
 * lathes, spokes, red ring, brake disc and centre lock in a fixed order. build_wheel first builds
 * a bare variant to size the centre cap for the wanted triangle count. It then searches profile
 * splits and seam choices, predicting the vertex count by formula and confirming the first match
 * by counting. seite mirrors all geometry in x.
 */
#include "wagenbau/rad.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "wagenbau/flaechen.h"
#include "wagenbau/masse.h"

namespace quorvalen::wagenbau {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

constexpr int TYRE_SEGMENTS = 72;
constexpr int TYRE_POINTS = 28;
constexpr int RIM_SEGMENTS = 72;
constexpr int DISC_SEGMENTS = 48;
constexpr int SPOKES = 5;

// Normals of a profile from its neighbours, turned to the outside of the section (away from
// `innen`).
void profile_normals(std::vector<Profilpunkt>& p, float innen_x, float innen_r) {
  // The neighbour difference (dx, dr) is turned by 90° to (−dr, dx), one-sided at the ends; it is
  // flipped when it points towards (innen_x, innen_r) and falls back to (0, 1) at zero length.
  for (std::size_t k = 0; k < p.size(); ++k) {
    const Profilpunkt& a = p[k == 0 ? 0 : k - 1];
    const Profilpunkt& b = p[k + 1 == p.size() ? k : k + 1];
    float nx = -(b.r - a.r);
    float nr = b.x - a.x;
    if (nx * (p[k].x - innen_x) + nr * (p[k].r - innen_r) < 0) {
      nx = -nx;
      nr = -nr;
    }
    const float l = std::hypot(nx, nr);
    p[k].nx = l > 0 ? nx / l : 0;
    p[k].nr = l > 0 ? nr / l : 1;
  }
}

// The tyre's cross-section: a superellipse around the middle of the rubber, flat on the
// tread, bulging at the sidewalls, open at the beads where the rim holds it.
std::vector<Profilpunkt> tyre_profile(const Radmass& m) {
  const float r_mid = 0.5f * (m.felgenradius + m.reifenradius);
  // The extra 0.004 pushes the crown past reifenradius, so the clamp below flattens the top into a
  // tread.
  const float half_height = 0.5f * (m.reifenradius - m.felgenradius) + 0.004f;
  const float bead = 2.55f;  // the section stops this far round from the tread, either way
  std::vector<Profilpunkt> p;
  for (int k = 0; k < TYRE_POINTS; ++k) {
    // psi steps from −2.55 to 2.55 in 27 steps; positive x uses reifen_aussen, negative x
    // reifen_innen.
    const float psi = -bead + 2 * bead * static_cast<float>(k) / (TYRE_POINTS - 1);
    const float s = std::sin(psi), c = std::cos(psi);
    const float half_width = psi >= 0 ? m.reifen_aussen : m.reifen_innen;
    const float x = half_width * std::copysign(std::pow(std::fabs(s), 2.0f / 5.0f), s);
    const float r = r_mid + half_height * std::copysign(std::pow(std::fabs(c), 2.0f / 7.0f), c);
    p.push_back({x, std::min(r, m.reifenradius), 0, 1});
  }
  // The tread is exactly at the tyre radius where the section crosses it.
  p[TYRE_POINTS / 2].r = m.reifenradius;
  profile_normals(p, 0, r_mid);
  return p;
}

// The rim the model is delivered with: lip, barrel and inner flange, revolved.
std::vector<Profilpunkt> rim_profile(const Radmass& m) {
  const float w = m.felgenbreite, R = m.felgenradius;
  const float inner = -(m.reifen_innen - 0.010f);
  std::vector<Profilpunkt> p = {
      {w - 0.030f, R - 0.034f},     {w - 0.012f, R - 0.022f}, {w, R - 0.010f},
      {w - 0.002f, R - 0.003f},     {w - 0.008f, R},          {w - 0.020f, R - 0.012f},
      {w - 0.040f, R - 0.030f},     {0.0f, R - 0.034f},       {inner + 0.030f, R - 0.034f},
      {inner + 0.008f, R - 0.018f}, {inner, R - 0.004f},      {inner - 0.004f, R},
  };
  profile_normals(p, 0, R - 0.060f);
  return p;
}

// Splits a profile into `runs` smooth runs; neighbouring runs share their end point, so every
// split adds one ring of vertices and no triangle.
std::vector<std::vector<Profilpunkt>> split_profile(const std::vector<Profilpunkt>& p, int splits) {
  // Example: 28 points and 2 splits: (3k) / 27 changes at k = 9 and k = 18, giving runs over
  // points 0–9, 9–18 and 18–27. At most one split falls on each interior point.
  std::vector<std::vector<Profilpunkt>> runs(1);
  const int segments = static_cast<int>(p.size()) - 1;
  int made = 0;
  for (int k = 0; k < static_cast<int>(p.size()); ++k) {
    runs.back().push_back(p[k]);
    // Splits fall on evenly spread interior points.
    if (k > 0 && k < segments && made < splits &&
        (k * (splits + 1)) / segments != ((k - 1) * (splits + 1)) / segments) {
      // The split point also opens the next run, keeping the normal it already has.
      runs.push_back({p[k]});
      ++made;
    }
  }
  return runs;
}

void add_spokes(Netz& netz, const Radmass& m) {
  const float x = m.seite * (m.felgenbreite - 0.032f);
  for (int i = 0; i < SPOKES; ++i) {
    for (const float offset : {-0.07f, 0.07f}) {
      // Each spoke is two boxes 0.07 rad either side of its angle: 10 boxes a wheel.
      const float phi = 2 * PI * static_cast<float>(i) / SPOKES + offset;
      const Vec3 radial{0, std::cos(phi), std::sin(phi)};
      const Vec3 around{0, -std::sin(phi), std::cos(phi)};
      // mid and half_length are the centre and half the length of the radial interval from 0.07 to
      // felgenradius − 0.034.
      const float mid = 0.5f * (0.07f + m.felgenradius - 0.034f);
      const float half_length = 0.5f * (m.felgenradius - 0.034f - 0.07f);
      add_box(netz, Vec3{x, 0, 0} + mid * radial, {0.009f * m.seite, 0, 0}, half_length * radial,
              (0.011f * m.seite) * around, stoff::FELGE);
    }
  }
}

void add_brake_disc(Netz& netz, const Radmass& m, bool seam) {
  const float x0 = 0.045f, x1 = 0.075f, r0 = 0.07f, r1 = 0.185f;
  // Faces and edges each their own run: the disc's edges are sharp.
  const std::vector<std::vector<Profilpunkt>> faces = {{{-x0, r0, 1, 0}, {-x0, r1, 1, 0}},
                                                       {{-x0, r1, 0, 1}, {-x1, r1, 0, 1}},
                                                       {{-x1, r1, -1, 0}, {-x1, r0, -1, 0}},
                                                       {{-x1, r0, 0, -1}, {-x0, r0, 0, -1}}};
  // Four runs of two points on 48 steps: 384 triangles, and 8 more vertices with a seam.
  add_lathe(netz, {faces, DISC_SEGMENTS, seam, m.seite}, stoff::FELGE_HELL);
}

void add_centre_lock(Netz& netz, const Radmass& m, int cap_segments, bool seam) {
  const float face = m.felgenbreite - 0.012f;
  const std::vector<Profilpunkt> hexagon = {
      {face - 0.035f, 0.046f, 0, 1}, {face - 0.006f, 0.046f, 0, 1}, {face, 0.040f, 0.7f, 0.7f}};
  // Six steps at phase π / 6 make a hexagonal nut; its one run of three points adds 3 vertices
  // with a seam.
  add_lathe(netz, {{hexagon}, 6, seam, m.seite, PI / 6}, stoff::FELGE_HELL);
  std::vector<Vec3> rim;
  for (int i = 0; i < cap_segments; ++i) {
    const float phi = 2 * PI * static_cast<float>(i) / cap_segments;
    rim.push_back({m.seite * face, 0.040f * std::cos(phi), 0.040f * std::sin(phi)});
  }
  // cap_segments triangles on cap_segments + 1 vertices; the centre stands 0.004 proud, forming a
  // shallow cone.
  add_fan(netz, {m.seite * (face + 0.004f), 0, 0}, rim, {m.seite, 0, 0}, stoff::FELGE_HELL);
}

void add_red_ring(Netz& netz, const Radmass& m, bool seam) {
  const float x = m.felgenbreite - 0.0015f;
  const std::vector<Profilpunkt> band = {{x, m.felgenradius - 0.017f, 1, 0}, {x, m.felgenradius - 0.011f, 1, 0}};
  add_lathe(netz, {{band}, RIM_SEGMENTS, seam, m.seite}, stoff::ROT);
}

struct Wahl {
  int tyre_splits = 0, rim_splits = 0;
  bool tyre_seam = false, rim_seam = false, ring_seam = false, disc_seam = false, nut_seam = false;
};

Netz assemble(const Radmass& m, const Wahl& w, int cap_segments) {
  Netz netz;
  add_lathe(netz, {split_profile(tyre_profile(m), w.tyre_splits), TYRE_SEGMENTS, w.tyre_seam, m.seite}, stoff::REIFEN);
  add_lathe(netz, {split_profile(rim_profile(m), w.rim_splits), RIM_SEGMENTS, w.rim_seam, m.seite}, stoff::FELGE);
  add_spokes(netz, m);
  add_red_ring(netz, m, w.ring_seam);
  add_brake_disc(netz, m, w.disc_seam);
  add_centre_lock(netz, m, cap_segments, w.nut_seam);
  return netz;
}

}  // namespace

Ergebnis<Netz> build_wheel(const Radmass& m) {
  // The triangle count fixes the centre cap's segments; the vertex count is then reached by
  // seams and splits of the smooth lathes, which change no triangle and no normal.
  const Zaehlung bare = count(assemble(m, {}, 3));
  // Each cap segment is one triangle; a bare count of 6'000 against m.dreiecke = 6'284 would give
  // 287 segments.
  const int cap_segments = static_cast<int>(m.dreiecke) - static_cast<int>(bare.dreiecke) + 3;
  if (cap_segments < 3) return fehler("Rad: zu viele Dreiecke fuer " + std::to_string(m.dreiecke));
  const long long base = static_cast<long long>(bare.ecken) + cap_segments - 3;
  const int tyre_rows = TYRE_POINTS;
  const int rim_rows = static_cast<int>(rim_profile(m).size());
  // Splits run to one per interior profile point: 0..26 for the tyre, 0..10 for the rim's 12
  // points.
  for (int ts = 0; ts <= tyre_rows - 2; ++ts) {
    for (int rs = 0; rs <= rim_rows - 2; ++rs) {
      for (int flags = 0; flags < 32; ++flags) {
        const Wahl w{ts, rs, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0, (flags & 16) != 0};
        // A tyre split adds a ring of 72 vertices, or 73 with a seam. A tyre seam adds one vertex
        // per row, 28 + ts in all, which the ts × 1 and 28 terms cover. The rim terms work the
        // same way; ring, disc and nut seams add 2, 8 and 3.
        const long long extra = static_cast<long long>(ts) * (TYRE_SEGMENTS + w.tyre_seam) +
                                (w.tyre_seam ? tyre_rows : 0) +
                                static_cast<long long>(rs) * (RIM_SEGMENTS + w.rim_seam) + (w.rim_seam ? rim_rows : 0) +
                                (w.ring_seam ? 2 : 0) + (w.disc_seam ? 8 : 0) + (w.nut_seam ? 3 : 0);
        // The first combination in loop order wins, and the real mesh is counted to check the
        // formula.
        if (base + extra != m.ecken) continue;
        Netz netz = assemble(m, w, cap_segments);
        const Zaehlung z = count(netz);
        if (z.ecken != m.ecken || z.dreiecke != m.dreiecke) {
          return fehler("Rad: die Zaehlung stimmt nicht (" + std::to_string(z.ecken) + " Ecken, " +
                        std::to_string(z.dreiecke) + " Dreiecke)");
        }
        return netz;
      }
    }
  }
  return fehler("Rad: keine Anordnung ergibt " + std::to_string(m.ecken) + " Ecken");
}

Netz build_calliper(float seite) {
  Netz netz;
  // An annular sector straddling the disc behind the axle.
  const int k = 7;
  const float r0 = 0.125f, r1 = 0.195f, x0 = -0.095f, x1 = -0.025f;
  const float span = 35.0f * PI / 180.0f;
  auto point = [&](float x, float r, float phi) { return Vec3{seite * x, r * std::cos(phi), r * std::sin(phi)}; };
  auto angle = [&](float u) { return -PI / 2 - span + 2 * span * u; };
  // Outer and inner arcs, then the two flat sides; each flipped so its front faces out.
  const struct {
    // flip depends on seite, because mirroring x reverses each parametrisation's handedness.
    bool flip;
    std::function<Vec3(float, float)> at;
  } faces[4] = {
      {seite < 0, [&](float u, float v) { return point(x0 + (x1 - x0) * v, r1, angle(u)); }},
      {seite > 0, [&](float u, float v) { return point(x0 + (x1 - x0) * v, r0, angle(u)); }},
      {seite > 0, [&](float u, float v) { return point(x1, r0 + (r1 - r0) * v, angle(u)); }},
      {seite < 0, [&](float u, float v) { return point(x0, r0 + (r1 - r0) * v, angle(u)); }},
  };
  for (const auto& face : faces) {
    // Seven cells round and one across with a seam column: 16 vertices and 14 triangles a face.
    add_grid(
        netz, {k, 1, false, true, face.flip}, face.at,
        [](float u, float v) {
          return Vec2{u, v};
        },
        stoff::ROT);
  }
  // The two ends.
  for (const float u : {0.0f, 1.0f}) {
    const float phi = angle(u);
    const Vec3 a = point(x0, r0, phi), b = point(x1, r0, phi), c = point(x1, r1, phi), d = point(x0, r1, phi);
    // outward is the arc tangent reversed at u = 0 and unchanged at u = 1, so each end faces away
    // from the sector.
    const Vec3 outward = u == 0 ? Vec3{0, std::sin(phi), -std::cos(phi)} : Vec3{0, -std::sin(phi), std::cos(phi)};
    if (dot(cross(b - a, d - a), outward) > 0) {
      add_quad(netz, a, b, c, d, stoff::ROT, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
    } else {
      add_quad(netz, a, d, c, b, stoff::ROT, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
    }
  }
  // The bleed nipple: a small triangular prism on the outer arc, its six corners shared.
  const float phi = angle(0.75f);
  const Vec3 base = point(0.5f * (x0 + x1), r1, phi);
  const Vec3 up{0, std::cos(phi), std::sin(phi)};
  const Vec3 along{0, -std::sin(phi), std::cos(phi)};
  const Vec3 across{seite, 0, 0};
  const auto first = static_cast<std::uint32_t>(netz.ecken.size());
  const Vec3 corners[3] = {base + 0.008f * across, base - 0.004f * across + 0.007f * along,
                           base - 0.004f * across - 0.007f * along};
  for (int level = 0; level < 2; ++level) {
    for (const Vec3& c : corners) {
      const Vec3 p = c + (level == 0 ? 0.0f : 0.014f) * up;
      // Each corner's normal points away from the prism's centre, base + 0.007 up, so shared
      // corners shade round.
      netz.ecken.push_back({p, normalize_or(p - base - 0.007f * up, up), stoff::ROT, {0, 0}});
    }
  }
  const std::uint32_t tri[8][3] = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3},
                                   {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}};
  for (const auto& t : tri) {
    Vec3 a = netz.ecken[first + t[0]].ort, b = netz.ecken[first + t[1]].ort, c = netz.ecken[first + t[2]].ort;
    const Vec3 centre = base + 0.007f * up;
    // a + b + c − 3 · centre is three times the vector from the centre to the centroid; when the
    // face normal opposes it, the last two indices swap.
    const bool outward = dot(cross(b - a, c - a), a + b + c - 3.0f * centre) > 0;
    netz.indizes.insert(netz.indizes.end(),
                        {first + t[0], first + (outward ? t[1] : t[2]), first + (outward ? t[2] : t[1])});
  }
  // The grids give 64 vertices and 56 triangles, the nipple 6 and 8; that leaves 8 vertices and 4
  // triangles of CALLIPER_VERTICES 78 and CALLIPER_INDICES 204 for the two end quads.
  return netz;
}

}  // namespace quorvalen::wagenbau
