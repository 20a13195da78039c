/*
 * Replaces each wheel's delivered rim with a generated one. build_rims copies every part's
 * vertices and indices into fresh lists. For wheel parts it measures the rim (the commonest
 * non-tyre material, its largest |x| and radius), leaves out that rim's triangles and appends a
 * mesh from generate_rim. generate_rim revolves profiles with lathe_profile and adds ten spoke
 * arms; push_facing_triangle orients each generated triangle by its first vertex's normal.
 */
#include "szenen/felge/felge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "util/text_format.h"

namespace quorvalen {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// 120 steps of 3 degrees: each profile segment adds 240 vertices and 240 triangles.
constexpr int LATHE_STEPS = 120;
constexpr int SPOKES = 5;
constexpr int STATIONS = 11;
constexpr float SPOKE_DEPTH = 0.024f;

WagenMaterial plain(std::array<float, 4> farbe, float metallisch, float rauheit) {
  return {farbe, metallisch, rauheit, {0, 0, 0}, -1, rolle::R_FLAECHE};
}

// Cubic ease clamped to [0, 1]: x = 0.5 gives 0.5, and x = 0.25 gives 0.15625.
float smoothstep(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

std::uint32_t push_vertex(Felgennetz& netz, Vec3 ort, Vec3 normale, std::uint32_t material) {
  // A zero normal falls back to +y. The return value is the new vertex's index in netz.ecken.
  netz.ecken.push_back({ort, normalize_or(normale, {0, 1, 0}), {0, 0}, material});
  return static_cast<std::uint32_t>(netz.ecken.size() - 1);
}

// One arm of a spoke: eleven stations of six vertices (the front face's two edges, then each
// side face's front and back edge), joined by strips for the front and the two sides.
void add_spoke_arm(Felgennetz& netz, float a, float b, int spoke, float sigma, std::uint32_t front_material,
                   std::uint32_t side_material) {
  const float s = netz.seite;
  const auto first = static_cast<std::uint32_t>(netz.ecken.size());
  for (int c = 0; c < STATIONS; ++c) {
    const float f = static_cast<float>(c) / (STATIONS - 1);
    // The radius grows from 0.058 m at the hub (f = 0) to b - 0.002 at the tip (f = 1), since
    // 0.058 + (b - 0.060) = b - 0.002.
    const float r = 0.058f + f * (b - 0.060f);
    // The spoke's base angle (72 degrees apart), plus a twist of 0.1 rad times f mirrored by the
    // side s, plus sigma pushing the two arms of a double spoke apart from 0.016 rad at the hub to
    // 0.101 rad at the tip.
    const float theta =
        2 * PI * static_cast<float>(spoke) / SPOKES + 0.1f * s * f + sigma * (0.016f + 0.085f * std::pow(f, 0.8f));
    // An arc half-width tapering from 21 mm to 14 mm, divided by r to become an angle, so the
    // spoke keeps its width in metres at every radius.
    const float half = (0.021f - 0.007f * f) / r;
    // The front face sinks 16 mm towards the rim along the smoothstep; the back lies SPOKE_DEPTH
    // behind it.
    const float front = (a - 0.008f) - 0.016f * smoothstep(f);
    const float back = front - SPOKE_DEPTH;
    auto at = [&](float x, float phi) { return Vec3{s * x, r * std::cos(phi), r * std::sin(phi)}; };
    const float lo = theta - half, hi = theta + half;
    // The side normals lie in the y-z plane, perpendicular to the radius and pointing away from
    // the spoke's centre line on each side.
    const Vec3 towards_lo{0, std::sin(lo), -std::cos(lo)};
    const Vec3 towards_hi{0, -std::sin(hi), std::cos(hi)};
    push_vertex(netz, at(front, lo), {s, 0, 0}, front_material);
    push_vertex(netz, at(front, hi), {s, 0, 0}, front_material);
    push_vertex(netz, at(front, lo), towards_lo, side_material);
    push_vertex(netz, at(back, lo), towards_lo, side_material);
    push_vertex(netz, at(front, hi), towards_hi, side_material);
    push_vertex(netz, at(back, hi), towards_hi, side_material);
  }
  for (int c = 0; c + 1 < STATIONS; ++c) {
    // p and q are the first vertices of two consecutive stations; offsets 0, 2 and 4 pick the
    // front pair, the lo side pair and the hi side pair.
    const std::uint32_t p = first + 6 * c, q = p + 6;
    for (const std::uint32_t e : {0u, 2u, 4u}) {
      push_facing_triangle(netz, p + e, q + e, q + e + 1);
      push_facing_triangle(netz, p + e, q + e + 1, p + e + 1);
    }
  }
}

Felgennetz generate_rim(float seite, float w, float R, std::uint32_t n) {
  Felgennetz netz;
  netz.seite = seite;
  // a lies 3 mm outside the measured width and b 34 mm inside the measured radius. The lip uses
  // material n + 2, the barrel and hub n, and the spoke fronts n + 1.
  const float a = w + 0.003f;
  const float b = R - 0.034f;
  lathe_profile(netz,
                {{w - 0.013f, R - 0.002f, 0, 1},
                 {w - 0.003f, R, 0.35f, 1},
                 {a, R - 0.004f, 1, 0.45f},
                 {a, b + 0.005f, 1, 0},
                 {a - 0.005f, b, 0.6f, -1}},
                n + 2);
  lathe_profile(netz, {{a - 0.004f, b, 0, -1}, {0.012f - w, b, 0, -1}, {0.004f - w, b + 0.01f, -0.7f, -0.7f}}, n);
  for (int i = 0; i < SPOKES; ++i) {
    // Five spokes with two arms each (sigma -1 and +1) make ten arms. The fronts use n + 1 and the
    // sides n.
    for (const float sigma : {-1.0f, 1.0f}) add_spoke_arm(netz, a, b, i, sigma, n + 1, n);
  }
  lathe_profile(netz,
                {{a - 0.005f, 0.054f, 1, 0},
                 {a - 0.005f, 0.064f, 1, 0.25f},
                 {a - 0.012f, 0.068f, 0.3f, 1},
                 {a - 0.032f, 0.068f, 0, 1}},
                n);
  return netz;
}

struct Felgenmass {
  std::uint32_t material = 0;
  float breite = 0;  // w: the largest |x| of the rim's vertices
  float radius = 0;  // R: the largest distance from the axle
};

Ergebnis<Felgenmass> measure_rim(const WagenTeil& rad, const std::vector<WagenMaterial>& materialien,
                                 const std::vector<WagenEcke>& ecken) {
  std::map<std::uint32_t, std::uint32_t> per_material;
  // Vertices whose material index is out of range are not counted, and neither are tyre vertices.
  for (std::uint32_t k = rad.erste_ecke; k < rad.erste_ecke + rad.ecken; ++k) {
    const std::uint32_t m = ecken[k].material;
    if (m < materialien.size() && materialien[m].rolle != rolle::R_REIFEN) ++per_material[m];
  }
  if (per_material.empty()) return fehler("ein Rad ohne Felge");
  Felgenmass mass;
  std::uint32_t most = 0;
  for (const auto& [material, count] : per_material) {
    if (count >= most) {  // ascending order: on equal counts the higher number wins
      most = count;
      mass.material = material;
    }
  }
  // Width and radius come only from the chosen material's vertices, measured about the part's x
  // axis.
  for (std::uint32_t k = rad.erste_ecke; k < rad.erste_ecke + rad.ecken; ++k) {
    const WagenEcke& e = ecken[k];
    if (e.material != mass.material) continue;
    mass.breite = std::max(mass.breite, std::fabs(e.ort.x));
    mass.radius = std::max(mass.radius, std::sqrt(e.ort.y * e.ort.y + e.ort.z * e.ort.z));
  }
  return mass;
}

}  // namespace

void push_facing_triangle(Felgennetz& netz, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vec3 pa = netz.ecken[a].ort, pb = netz.ecken[b].ort, pc = netz.ecken[c].ort;
  // If the geometric normal points against vertex a's normal, b and c are swapped. A degenerate
  // triangle (dot product 0) keeps its order.
  if (dot(cross(pb - pa, pc - pa), netz.ecken[a].normale) < 0) {
    netz.indizes.insert(netz.indizes.end(), {a, c, b});
  } else {
    netz.indizes.insert(netz.indizes.end(), {a, b, c});
  }
}

void lathe_profile(Felgennetz& netz, const std::vector<Felgenpunkt>& profil, std::uint32_t material) {
  const float s = netz.seite;
  for (std::size_t k = 0; k + 1 < profil.size(); ++k) {
    // Each segment pushes its own two rings, so neighbouring segments share no vertices and the
    // normals may change sharply at a profile point.
    const auto first = static_cast<std::uint32_t>(netz.ecken.size());
    for (const Felgenpunkt& p : {profil[k], profil[k + 1]}) {
      for (int i = 0; i < LATHE_STEPS; ++i) {
        const float phi = 2 * PI * static_cast<float>(i) / LATHE_STEPS;
        const float c = std::cos(phi), sn = std::sin(phi);
        push_vertex(netz, {s * p.x, p.r * c, p.r * sn}, {s * p.nx, p.nr * c, p.nr * sn}, material);
      }
    }
    for (int i = 0; i < LATHE_STEPS; ++i) {
      // The last step wraps round to step 0 to close the ring.
      const std::uint32_t i1 = (i + 1) % LATHE_STEPS;
      const std::uint32_t p0 = first + i, p1 = first + i1;
      const std::uint32_t q0 = first + LATHE_STEPS + i, q1 = first + LATHE_STEPS + i1;
      push_facing_triangle(netz, p0, q0, q1);
      push_facing_triangle(netz, p0, q1, p1);
    }
  }
}

Status build_rims(std::vector<WagenTeil>& teile, std::vector<WagenMaterial>& materialien, std::vector<WagenEcke>& ecken,
                  std::vector<std::uint32_t>& indizes) {
  // n is the index of the first new material; the rims use n, n + 1 and n + 2.
  const auto n = static_cast<std::uint32_t>(materialien.size());
  materialien.push_back(plain({0.105f, 0.108f, 0.118f, 1}, 0.9f, 0.36f));
  materialien.push_back(plain({0.2f, 0.205f, 0.218f, 1}, 0.95f, 0.28f));
  materialien.push_back(plain({0.73f, 0.127f, 0.0103f, 1}, 0, 0.32f));

  std::vector<WagenEcke> neue_ecken;
  std::vector<std::uint32_t> neue_indizes;
  neue_ecken.reserve(ecken.size() + 16'000);
  neue_indizes.reserve(indizes.size() + 32'000);
  for (std::size_t p = 0; p < teile.size(); ++p) {
    WagenTeil& teil = teile[p];
    const auto first_vertex = static_cast<std::uint32_t>(neue_ecken.size());
    const auto first_index = static_cast<std::uint32_t>(neue_indizes.size());
    neue_ecken.insert(neue_ecken.end(), ecken.begin() + teil.erste_ecke, ecken.begin() + teil.erste_ecke + teil.ecken);
    const auto index_begin = indizes.begin() + teil.erster_index;
    const auto index_end = index_begin + teil.indizes;
    // Only the parts from RAD_VORN_RECHTS to RAD_HINTEN_LINKS are treated as wheels; all other
    // parts are copied unchanged.
    if (p < wagen_teil::RAD_VORN_RECHTS || p > wagen_teil::RAD_HINTEN_LINKS) {
      neue_indizes.insert(neue_indizes.end(), index_begin, index_end);
    } else {
      QV_WERT(const Felgenmass mass, measure_rim(teil, materialien, ecken));
      // The accepted ranges are a width in [0.1, 0.3) m and a radius in [0.15, 0.3) m. A NaN
      // measure fails as well.
      if (!(mass.breite >= 0.1f && mass.breite < 0.3f && mass.radius >= 0.15f && mass.radius < 0.3f)) {
        return fehler("Rad " + std::to_string(p - 1) + ": die Felge hat unerwartete Masse (" +
                      fixed_decimals(mass.breite, 3) + " m breit, Radius " + fixed_decimals(mass.radius, 3) + " m)");
      }
      // The delivered rim's triangles are left out; its vertices stay in the list.
      for (auto it = index_begin; it != index_end; it += 3) {
        // Indices are part-relative. A triangle is left out when its first vertex has the rim
        // material.
        if (ecken[teil.erste_ecke + *it].material != mass.material) neue_indizes.insert(neue_indizes.end(), it, it + 3);
      }
      // The side is chosen by the pivot's x sign, which mirrors the rim's x and the spoke twist.
      const Felgennetz rim = generate_rim(teil.drehpunkt.x >= 0 ? 1.0f : -1.0f, mass.breite, mass.radius, n);
      // The rim's indices count from its own first vertex; since its vertices follow the part's
      // copied ones, they are shifted by teil.ecken.
      for (const std::uint32_t i : rim.indizes) neue_indizes.push_back(i + teil.ecken);
      neue_ecken.insert(neue_ecken.end(), rim.ecken.begin(), rim.ecken.end());
    }
    // The part's ranges are rewritten to point into the new lists.
    teil.erste_ecke = first_vertex;
    teil.ecken = static_cast<std::uint32_t>(neue_ecken.size()) - first_vertex;
    teil.erster_index = first_index;
    teil.indizes = static_cast<std::uint32_t>(neue_indizes.size()) - first_index;
  }
  // ecken and indizes are replaced only here, after every part has been processed.
  ecken = std::move(neue_ecken);
  indizes = std::move(neue_indizes);
  return {};
}

}  // namespace quorvalen
