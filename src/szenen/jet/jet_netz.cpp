/*
 * Builds the jet's triangle mesh from simple pieces. The fuselage is lofted through superellipse
 * frames from nose to tail and capped at the back; the canopy, its bows and the probe follow.
 * add_side then runs once for each sign of x, adding intake, wing, tail plane, fins, lights and a
 * nozzle. loft_rings stitches equally sized rings into a closed tube, and add_plate thickens a
 * quad into a slab. Light and nozzle vertices get their texture coordinates overwritten after they
 * are added, which relies on each piece appending its vertices at the end of netz.ecken.
 */
#include "szenen/jet/jet_netz.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalen {
namespace {

using namespace mat;

constexpr float PI = std::numbers::pi_v<float>;

// A superellipse cross-section of the fuselage; its lower half is 18 % flatter.
struct Spant {
  // z is the frame's station, a the half width, b the upper half height, y0 the height of the
  // centre and e the superellipse exponent: 2 gives an ellipse, larger values a squarer section.
  float z, a, b, y0, e;
};

// Ordered from the nose (z 8.62) to the tail (-8.05), the direction loft_rings expects.
constexpr Spant RUMPF[] = {
    {8.62f, 0.012f, 0.012f, 0.11f, 2.0f}, {8.3f, 0.13f, 0.12f, 0.11f, 2.0f}, {7.7f, 0.3f, 0.28f, 0.11f, 2.1f},
    {6.9f, 0.48f, 0.45f, 0.12f, 2.3f},    {5.9f, 0.63f, 0.6f, 0.13f, 2.6f},  {4.8f, 0.76f, 0.72f, 0.14f, 2.8f},
    {3.7f, 0.88f, 0.8f, 0.16f, 3.0f},     {2.5f, 1.04f, 0.86f, 0.15f, 3.2f}, {1.2f, 1.22f, 0.88f, 0.13f, 3.4f},
    {-0.5f, 1.28f, 0.86f, 0.12f, 3.4f},   {-2.6f, 1.26f, 0.8f, 0.09f, 3.2f}, {-4.6f, 1.18f, 0.72f, 0.05f, 3.0f},
    {-6.4f, 1.08f, 0.63f, 0.01f, 2.8f},   {-7.5f, 1.03f, 0.58f, 0.0f, 2.6f}, {-8.05f, 1.0f, 0.55f, 0.0f, 2.4f},
};

// The sign of +0 counts as positive.
float sign_of(float v) { return v < 0 ? -1.0f : 1.0f; }

// 32 points from +x through +y; the exponent 2/e squares the curve. At j = 8 the point lies at
// about (0, y0 + b), and at j = 24 at about (0, y0 - 0.82 b).
std::vector<Vec3> fuselage_ring(const Spant& s) {
  std::vector<Vec3> ring;
  for (int j = 0; j < 32; ++j) {
    const float theta = 2 * PI * static_cast<float>(j) / 32.0f;
    const float c = std::cos(theta), si = std::sin(theta);
    const float x = s.a * sign_of(c) * std::pow(std::abs(c), 2.0f / s.e);
    const float hoehe = si >= 0 ? s.b : 0.82f * s.b;
    const float y = s.y0 + sign_of(si) * std::pow(std::abs(si), 2.0f / s.e) * hoehe;
    ring.push_back({x, y, s.z});
  }
  return ring;
}

// Three rings of 24 points 15 degrees apart, centred at x = 0.62 sigma so that the sign picks the
// side; odd points sit 4.5 % inside to form the petals. z falls ring by ring, as loft_rings needs.
std::vector<std::vector<Vec3>> nozzle_rings(float sigma) {
  constexpr float Z[] = {-7.65f, -8.25f, -8.75f};
  constexpr float R[] = {0.5f, 0.47f, 0.43f};
  std::vector<std::vector<Vec3>> rings;
  for (int r = 0; r < 3; ++r) {
    std::vector<Vec3> ring;
    for (int j = 0; j < 24; ++j) {
      const float angle = 15.0f * static_cast<float>(j) * PI / 180.0f;
      const float radius = j % 2 == 0 ? R[r] : 0.955f * R[r];  // petals
      ring.push_back({0.62f * sigma + radius * std::cos(angle), radius * std::sin(angle), Z[r]});
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

// Ten cylinders along the arc of a canopy bow.
void add_canopy_bow(Netz& netz, float rx, float ry, float z, float radius) {
  Vec3 vorher{};
  // Eleven points on a half ellipse run from +x (w = 0) over the top to -x and are joined by ten
  // cylinders.
  for (int m = 0; m <= 10; ++m) {
    const float w = PI * static_cast<float>(m) / 10.0f;
    const Vec3 p{rx * std::cos(w), 0.94f + ry * std::sin(w), z};
    if (m > 0) add_cylinder(netz, vorher, p, radius, 6, M_SCHWARZ, false);
    vorher = p;
  }
}

// Call with the vertex count taken before the piece was added; every vertex from there on gets uv.
void set_uv_from(Netz& netz, std::size_t erste, Vec2 uv) {
  for (std::size_t i = erste; i < netz.ecken.size(); ++i) netz.ecken[i].uv = uv;
}

// s is -1 or 1 and mirrors every piece in x.
void add_side(Netz& netz, float s) {
  add_box(netz, {1.3f * s, -0.02f, 1.25f}, {0.17f, 0, 0}, {0, 0.38f, 0}, {0, 0, 1.2f}, M_JETLACK);
  add_box(netz, {1.3f * s, -0.02f, 2.47f}, {0.12f, 0, 0}, {0, 0.31f, 0}, {0, 0, 0.03f}, M_SCHWARZ);
  add_plate(
      netz,
      {Vec3{1.05f * s, 0.06f, 2.75f}, {1.75f * s, 0.02f, 2.0f}, {0.8f * s, 0.08f, 5.6f}, {0.72f * s, 0.08f, 5.2f}},
      {0.1f, 0.04f, 0.03f, 0.05f}, {0, 1, 0}, M_JETLACK, M_JETLACK, false);
  add_plate(netz, {Vec3{s, 0, 2.6f}, {5.7f * s, -0.05f, -2.2f}, {5.7f * s, -0.05f, -3.5f}, {s, 0, -3.4f}},
            {0.2f, 0.06f, 0.05f, 0.16f}, {0, 1, 0}, M_JETLOGO_OBEN, M_JETLOGO_UNTEN, false);
  add_box(netz, {5.78f * s, -0.05f, -2.95f}, {0.05f, 0, 0}, {0, 0.05f, 0}, {0, 0, 0.85f}, M_JETLACK);
  std::size_t erste = netz.ecken.size();
  add_ellipsoid(netz, {5.8f * s, -0.03f, -2.05f}, {0.06f, 0.05f, 0.08f}, 4, 8, M_JETLICHT);
  set_uv_from(netz, erste, s > 0 ? Vec2{0, 0} : Vec2{1, 0});  // red on the left, green on the right
  add_plate(
      netz,
      {Vec3{0.95f * s, 0.08f, -5.3f}, {3.45f * s, 0.05f, -7.25f}, {3.45f * s, 0.05f, -8.3f}, {0.95f * s, 0.08f, -8.0f}},
      {0.12f, 0.04f, 0.04f, 0.1f}, {0, 1, 0}, M_JETLACK, M_JETLACK, false);
  // The fins are canted outwards; their normal is perpendicular to the span (0.768 s, 2.4, 0).
  add_plate(netz,
            {Vec3{0.85f * s, 0.55f, -4.4f},
             {1.618f * s, 2.95f, -6.8f},
             {1.618f * s, 2.95f, -7.9f},
             {0.85f * s, 0.55f, -7.6f}},
            {0.14f, 0.05f, 0.05f, 0.12f}, normalize_or({2.4f * s, -0.768f, 0}, {0, 1, 0}), M_JETLACK, M_JETLACK, true);
  erste = netz.ecken.size();
  add_ellipsoid(netz, {1.618f * s, 2.98f, -7.88f}, {0.05f, 0.05f, 0.07f}, 4, 8, M_JETLICHT);
  set_uv_from(netz, erste, {2, 0});  // white strobe
  add_plate(netz,
            {Vec3{0.7f * s, -0.42f, -4.6f},
             {0.98f * s, -0.98f, -5.7f},
             {0.98f * s, -0.98f, -6.3f},
             {0.72f * s, -0.48f, -6.25f}},
            {0.05f, 0.03f, 0.03f, 0.05f}, s * Vec3{0.97014254f, -0.24253564f, 0}, M_JETLACK, M_JETLACK, true);
  erste = netz.ecken.size();
  loft_rings(netz, nozzle_rings(s), M_DUESE);
  // The afterburner glow runs from the front ring (0) to the end of the nozzle (1).
  for (std::size_t i = erste; i < netz.ecken.size(); ++i) {
    // For example, z = -7.65 gives 0, z = -8.25 gives 0.55 and z = -8.75 gives 1.
    netz.ecken[i].uv.y = std::clamp((-7.65f - netz.ecken[i].ort.z) / 1.1f, 0.0f, 1.0f);
  }
  // A thin disc of radius 0.4 at z = -8.35, inside the nozzle rings.
  add_ellipsoid(netz, {0.62f * s, 0, -8.35f}, {0.4f, 0.4f, 0.04f}, 3, 16, M_DUESE);
}

}  // namespace

// Vertices get uv = (arc length around the ring from point 0, z). Every ring must have as many
// points as the first; a single ring gives vertices but no triangles.
void loft_rings(Netz& netz, const std::vector<std::vector<Vec3>>& rings, std::uint32_t material) {
  if (rings.empty()) return;
  const std::size_t n = rings[0].size();
  const std::uint32_t basis = static_cast<std::uint32_t>(netz.ecken.size());
  const std::size_t letzter = rings.size() - 1;
  for (std::size_t b = 0; b < rings.size(); ++b) {
    const std::vector<Vec3>& ring = rings[b];
    float bogen = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec3 p = ring[k];
      if (k > 0) bogen += distance(ring[k - 1], p);
      // A central difference around the ring, wrapping at both ends.
      const Vec3 rundum = ring[(k + 1) % n] - ring[(k + n - 1) % n];
      const Vec3 laengs = rings[std::min(b + 1, letzter)][k] - p;
      // The rings run nose to tail and their points counter-clockwise seen from the nose, so
      // along x around points out of the tube.
      const Vec3 c = cross(laengs, rundum);
      // Below a length of 1e-6 the cross product is treated as giving no direction.
      const Vec3 normale = length(c) < 1e-6f ? normalize_or({p.x, p.y, 0}, {0, 1, 0}) : normalize_or(c, {0, 1, 0});
      netz.ecken.push_back({p, normale, material, {bogen, p.z}});
    }
  }
  const std::uint32_t m = static_cast<std::uint32_t>(n);
  // Two triangles per quad between ring b and ring b + 1; with m = 32, k = 31 pairs with k2 = 0 to
  // close the seam.
  for (std::uint32_t b = 0; b + 1 < rings.size(); ++b) {
    const std::uint32_t h = basis + b * m, l = h + m;
    for (std::uint32_t k = 0; k < m; ++k) {
      const std::uint32_t k2 = (k + 1) % m;
      netz.indizes.insert(netz.indizes.end(), {h + k, l + k, h + k2, h + k2, l + k, l + k2});
    }
  }
}

void add_plate(Netz& netz, const std::array<Vec3, 4>& ecken, const std::array<float, 4>& dicken, Vec3 normale,
               std::uint32_t oben, std::uint32_t unten, bool wall_uv) {
  std::array<Vec3, 4> hoch, tief;
  Vec3 mitte{};
  // Each corner moves half its own thickness to either side: a thickness of 0.1 puts the faces
  // 0.05 above and 0.05 below.
  for (int i = 0; i < 4; ++i) {
    hoch[i] = ecken[i] + (0.5f * dicken[i]) * normale;
    tief[i] = ecken[i] - (0.5f * dicken[i]) * normale;
    mitte = mitte + 0.25f * ecken[i];
  }
  add_facing_quad(netz, hoch, oben, normale, wall_uv);
  add_facing_quad(netz, tief, unten, -normale, wall_uv);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // A side's outward direction runs from the centre to the edge's midpoint, with its part along
    // normale removed so that it lies in the plate.
    const Vec3 aussen = 0.5f * (ecken[i] + ecken[j]) - mitte;
    const Vec3 n = normalize_or(aussen - dot(aussen, normale) * normale, {0, 1, 0});
    // The sides are always jet paint, whatever oben and unten are.
    add_facing_quad(netz, {hoch[i], hoch[j], tief[j], tief[i]}, M_JETLACK, n, wall_uv);
  }
}

Netz build_jet_mesh() {
  Netz netz;
  std::vector<std::vector<Vec3>> rumpf;
  for (const Spant& s : RUMPF) rumpf.push_back(fuselage_ring(s));
  loft_rings(netz, rumpf, M_JETLACK);
  // Closes the tail at z = -8.05, the station of the last frame.
  add_ellipsoid(netz, {0, 0, -8.05f}, {1.0f, 0.45f, 0.1f}, 4, 24, M_JETLACK);
  add_ellipsoid(netz, {0, 0.94f, 3.5f}, {0.42f, 0.4f, 1.8f}, 10, 24, M_JETGLAS);
  add_canopy_bow(netz, 0.3802214f, 0.36259183f, 4.35f, 0.028f);
  add_canopy_bow(netz, 0.2878039f, 0.27457514f, 2.15f, 0.024f);
  add_cylinder(netz, {0, 0.11f, 8.5f}, {0, 0.11f, 9.35f}, 0.016f, 6, M_STAHL, true);
  // The two mirrored sides, -x first.
  add_side(netz, -1);
  add_side(netz, 1);
  return netz;
}

}  // namespace quorvalen
