/*
 * Builds the car body as one Netz from analytic shapes: a shell swept along z from knot curves for
 * half-width, top, shoulder and bottom, with the wheel arches lifted out of it, a cabin seated on
 * the shell, the rear wing, mirrors, lights, tail and front pieces, arch liners, honeycomb grilles
 * and louvres. Parts that sit on the body ask shell_point and shell_height_at for the surface.
 * build_body then adds a floor grid, shell splits and floor fasteners, sized so the vertex and
 * triangle totals equal those in Teilmass, and clamps every vertex into the part's box.
 */
#include "wagenbau/aufbau.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "wagenbau/flaechen.h"

namespace quorvalen::wagenbau {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

using Knoten = std::vector<std::pair<float, float>>;

// A smooth curve through (position, value) knots (cubic Hermite, tangents from the
// neighbours), held flat beyond the ends.
float curve(const Knoten& k, float t) {
  // Knots must be sorted by position; outside the first and last knot the end value holds, so
  // curve(HALF_WIDTH, -3) is 0.90.
  if (t <= k.front().first) return k.front().second;
  if (t >= k.back().first) return k.back().second;
  std::size_t i = 0;
  while (k[i + 1].first < t) ++i;
  // Tangent from the two neighbouring knots, one-sided at either end where a or b falls back onto
  // j itself.
  auto slope = [&](std::size_t j) {
    const std::size_t a = j == 0 ? 0 : j - 1;
    const std::size_t b = std::min(j + 1, k.size() - 1);
    return (k[b].second - k[a].second) / (k[b].first - k[a].first);
  };
  const float h = k[i + 1].first - k[i].first;
  const float s = (t - k[i].first) / h;
  const float s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * k[i].second + (s3 - 2 * s2 + s) * h * slope(i) + (-2 * s3 + 3 * s2) * k[i + 1].second +
         (s3 - s2) * h * slope(i + 1);
}

// Uniform Catmull-Rom through 2D points, t from 0 (first point) to 1 (last point).
std::pair<float, float> chain(const std::vector<std::pair<float, float>>& p, float t) {
  // Needs at least two points. The first and last points are repeated as the phantom neighbours,
  // so the curve starts and ends exactly on them.
  const int segments = static_cast<int>(p.size()) - 1;
  const float f = std::clamp(t, 0.0f, 1.0f) * segments;
  // t = 1 gives f = segments; capping i puts it at the last segment with s = 1, which returns the
  // last point. With seven points t = 0.5 gives i = 3, s = 0 and returns p[3] exactly.
  const int i = std::min(static_cast<int>(f), segments - 1);
  const float s = f - i;
  auto at = [&](int j) { return p[std::clamp(j, 0, segments)]; };
  const auto p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  auto cr = [&](float a, float b, float c, float d) {
    return 0.5f * ((2 * b) + (-a + c) * s + (2 * a - 5 * b + 4 * c - d) * s * s + (-a + 3 * b - 3 * c + d) * s * s * s);
  };
  return {cr(p0.first, p1.first, p2.first, p3.first), cr(p0.second, p1.second, p2.second, p3.second)};
}

// Knots are (z, value): the section's half-width, top height, shoulder height and sill height
// along the car, z running from the tail at -2.26 to the nose at 2.28.
const Knoten HALF_WIDTH = {{-2.26f, 0.90f}, {-2.00f, 0.975f}, {-1.23f, 1.0f},  {-0.50f, 0.965f},
                           {0.30f, 0.95f},  {1.23f, 0.99f},   {1.90f, 0.935f}, {2.28f, 0.80f}};
const Knoten TOP = {{-2.26f, 0.92f}, {-1.80f, 0.94f}, {-1.00f, 0.95f}, {0.00f, 0.96f},
                    {1.00f, 0.92f},  {1.40f, 0.80f},  {1.90f, 0.66f},  {2.28f, 0.42f}};
const Knoten SHOULDER = {{-2.26f, 0.90f}, {-1.23f, 0.90f}, {-0.40f, 0.80f}, {0.40f, 0.76f},
                         {1.23f, 0.80f},  {1.90f, 0.68f},  {2.28f, 0.44f}};
const Knoten BOTTOM = {{-2.26f, 0.30f}, {-1.90f, 0.16f}, {-1.23f, 0.12f}, {0.00f, 0.10f},
                       {1.23f, 0.12f},  {2.00f, 0.14f},  {2.28f, 0.18f}};

struct Radkasten {
  float z, y, radius;
};
// Each arch is z centre, y centre, radius; the first lies towards the nose.
const Radkasten ARCHES[2] = {{1.2295f, 0.325f, 0.37f}, {-1.2295f, 0.355f, 0.40f}};
// Points no further out than this stay unlifted by the arches; the floor, the arch liners and the
// side skirts also start at this x.
constexpr float ARCH_INNER_X = 0.58f;

// Maps v in [0, 1] linearly from tail to nose and back: shell_z(0.5) = -2.26 + 4.54 * 0.5 = 0.01.
float shell_z(float v) { return SHELL_TAIL_Z + (SHELL_NOSE_Z - SHELL_TAIL_Z) * v; }
float shell_v(float z) { return (z - SHELL_TAIL_Z) / (SHELL_NOSE_Z - SHELL_TAIL_Z); }

// The shell's section at z, a from 0 (left sill) over the top (0.5) to 1 (right sill).
Vec3 shell_point(float a, float z) {
  const float w = curve(HALF_WIDTH, z);
  const float top = curve(TOP, z);
  const float shoulder = curve(SHOULDER, z);
  const float bottom = curve(BOTTOM, z);
  // Point 60% of the way from sill to shoulder, used as the widest point of the section.
  const float waist = bottom + 0.6f * (shoulder - bottom);
  // Half section as (fraction of half-width, height) from the top centre outwards and under: out
  // to the waist at full width, then back in to 0.90 at the sill.
  const std::vector<std::pair<float, float>> half = {
      {0, top},      {0.42f, top + 0.004f},    {0.74f, shoulder}, {0.95f, shoulder - 0.06f},
      {1.0f, waist}, {0.975f, bottom + 0.07f}, {0.90f, bottom}};
  // b folds a so both sides share the half section: a = 0.5 gives b = 0, the top; a = 0 or 1 gives
  // b = 1, the sill at x = -/+0.9 * w.
  const float b = std::fabs(a - 0.5f) * 2;
  const auto [xs, y0] = chain(half, b);
  const float x = (a < 0.5f ? -1.0f : 1.0f) * xs * w;
  float y = y0;
  // The wheel arches: everything outside the tub is lifted over the wheel.
  for (const Radkasten& r : ARCHES) {
    const float dz = z - r.z;
    // Arch height over the wheel is the circle's top at dz: right over the front arch centre, y is
    // at least 0.325 + 0.37 = 0.695.
    if (std::fabs(x) > ARCH_INNER_X && std::fabs(dz) < r.radius)
      y = std::max(y, r.y + std::sqrt(r.radius * r.radius - dz * dz));
  }
  return {x, y, z};
}

// The y of the shell's upper surface at |x| in the section at z (by bisection over a).
float shell_height_at(float x, float z) {
  // Searches the right half of the section and takes x as a distance from the centre, so callers
  // pass |x|.
  float lo = 0.5f, hi = 1.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    const float b = (mid - 0.5f) * 2;
    // Past b = 0.80 the section curves back inwards, so that part counts as beyond x and the
    // search settles on the upper surface. For an x wider than the section, hi ends near a = 0.9.
    if (b > 0.80f || shell_point(mid, z).x >= x) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return shell_point(hi, z).y;
}

// Normal from central differences 1 mm apart in a and z (a kept inside [0, 1]), then p is moved
// `by` along it; a degenerate normal falls back to +y.
Vec3 lift_along_normal(const Vec3& p, float a, float z, float by) {
  const float e = 1e-3f;
  const Vec3 du = shell_point(std::min(a + e, 1.0f), z) - shell_point(std::max(a - e, 0.0f), z);
  const Vec3 dv = shell_point(a, z + e) - shell_point(a, z - e);
  const Vec3 n = normalize_or(cross(dv, du), {0, 1, 0});
  return p + by * n;
}

// The livery mapping described with SHELL_TAIL_Z: u from z, v from a.
Vec2 shell_uv(float a, float z) { return {shell_v(z), a}; }

// A livery point that lies in the blue field of the shell, for small painted parts.
constexpr Vec2 BLUE_FIELD{0.30f, 0.36f};

struct Koerper {
  Netz netz;
  int shell_columns = 0;
};

// The shell, split into panels along z; every split repeats a row of vertices.
void add_shell(Netz& netz, int around, int along, int splits) {
  // Each panel is its own grid over rows first..last, and neighbouring panels repeat their shared
  // row. With along 220 and one split, the panels cover rows 0..110 and 110..220. build_body
  // counts each split as SHELL_AROUND + 1 extra vertices and no extra triangles.
  const int panels = splits + 1;
  for (int p = 0; p < panels; ++p) {
    const int first = along * p / panels;
    const int last = along * (p + 1) / panels;
    const float v0 = static_cast<float>(first) / along;
    const float v1 = static_cast<float>(last) / along;
    add_grid(
        netz, {around, last - first, false, true, true},
        [&](float u, float v) { return shell_point(u, shell_z(v0 + (v1 - v0) * v)); },
        [&](float u, float v) { return shell_uv(u, shell_z(v0 + (v1 - v0) * v)); }, stoff::LACK);
  }
}

// The end faces of the shell: black grille at the nose, satin tail panel.
void add_shell_ends(Netz& netz, int around) {
  for (const bool nose : {true, false}) {
    const float z = nose ? SHELL_NOSE_Z : SHELL_TAIL_Z;
    std::vector<Vec3> ring;
    // around + 1 samples from the left sill over the top to the right sill; the fan to a centre
    // halfway between top and bottom closes the end.
    for (int i = 0; i <= around; ++i) ring.push_back(shell_point(static_cast<float>(i) / around, z));
    const float mid_y = 0.5f * (curve(TOP, z) + curve(BOTTOM, z));
    add_fan(netz, {0, mid_y, z}, ring, {0, 0, nose ? 1.0f : -1.0f}, nose ? stoff::SCHWARZ : stoff::SATIN);
  }
}

// A patch that follows the shell 2 mm above it (vents, intakes).
void add_shell_patch(Netz& netz, float a0, float a1, float z0, float z1, int nu, int nv, std::uint32_t material) {
  add_grid(
      netz, {nu, nv, false, true, true},
      [&](float u, float v) {
        const float a = a0 + (a1 - a0) * u;
        const float z = z0 + (z1 - z0) * v;
        // 2 mm off the shell so the patch is drawn above the paint beneath it.
        return lift_along_normal(shell_point(a, z), a, z, 0.002f);
      },
      [&](float u, float v) {
        return Vec2{u, v};
      },
      material);
}

// Knots in z from CABIN_REAR_Z to CABIN_FRONT_Z: roof height and the cabin's half-width where it
// meets the shell.
const Knoten ROOF = {{-1.10f, 0.90f}, {-0.70f, 1.08f}, {-0.30f, 1.16f}, {0.10f, 1.17f},
                     {0.45f, 1.12f},  {0.80f, 1.00f},  {1.10f, 0.88f}};
const Knoten CABIN_BASE_WIDTH = {{-1.10f, 0.66f}, {-0.60f, 0.78f}, {0.60f, 0.78f}, {1.10f, 0.72f}};
constexpr float CABIN_REAR_Z = -1.10f;
constexpr float CABIN_FRONT_Z = 1.10f;

Vec3 cabin_point(float c, float z) {
  const float wb = curve(CABIN_BASE_WIDTH, z);
  // The cabin base sits 12 mm below the shell surface so no gap shows at the seam.
  const float base = shell_height_at(wb, z) - 0.012f;
  // The roof stays at least 2 mm above the base, so the profile never turns over.
  const float roof = std::max(curve(ROOF, z), base + 0.002f);
  // The roof's flat half-width scales with the base: wb = 0.78 gives 0.52, wb = 0.66 gives 0.44.
  const float wr = 0.52f * wb / 0.78f;
  const std::vector<std::pair<float, float>> half = {{0, roof},
                                                     {wr - 0.15f, roof - 0.006f},
                                                     {wr + 0.05f, roof - 0.07f},
                                                     {wb - 0.06f, base + 0.55f * (roof - base)},
                                                     {wb, base}};
  const float b = std::fabs(c - 0.5f) * 2;
  const auto [x, y] = chain(half, b);
  return {(c < 0.5f ? -1.0f : 1.0f) * x, y, z};
}

// Both tests take a tile's midpoint; the cuts in add_cabin fall on their edges, so each tile is
// wholly glass or wholly paint.
bool windscreen(float c, float z) { return z > 0.55f && c > 0.16f && c < 0.84f; }
bool side_window(float c, float z) {
  return z > -0.50f && z < 0.45f && ((c > 0.06f && c < 0.24f) || (c > 0.76f && c < 0.94f));
}

// The greenhouse: tiles of glass and paint, each tile its own grid.
void add_cabin(Netz& netz, int around, int along) {
  const std::vector<float> c_cuts = {0, 0.06f, 0.16f, 0.24f, 0.76f, 0.84f, 0.94f, 1};
  const std::vector<float> z_cuts = {CABIN_REAR_Z, -0.50f, 0.45f, 0.55f, CABIN_FRONT_Z};
  for (std::size_t j = 0; j + 1 < z_cuts.size(); ++j) {
    for (std::size_t i = 0; i + 1 < c_cuts.size(); ++i) {
      const float c0 = c_cuts[i], c1 = c_cuts[i + 1], z0 = z_cuts[j], z1 = z_cuts[j + 1];
      const float cm = 0.5f * (c0 + c1), zm = 0.5f * (z0 + z1);
      const bool glass = windscreen(cm, zm) || side_window(cm, zm);
      // Cells in proportion to the tile's share of around and along, at least one: the tile from c
      // 0.24 to 0.76 gets lround(0.52 * 100) = 52, the z band -0.50 to 0.45 gets lround(0.95 / 2.2
      // * 90) = 39.
      const int nu = std::max(1, static_cast<int>(std::lround((c1 - c0) * around)));
      const int nv = std::max(1, static_cast<int>(std::lround((z1 - z0) / (CABIN_FRONT_Z - CABIN_REAR_Z) * along)));
      add_grid(
          netz, {nu, nv, false, true, true},
          [&](float u, float v) { return cabin_point(c0 + (c1 - c0) * u, z0 + (z1 - z0) * v); },
          [&](float u, float v) {
            const float c = c0 + (c1 - c0) * u;
            // The cabin's livery coordinate is squeezed towards the top line: c in [0, 1] maps to
            // a in [0.35, 0.65].
            return shell_uv(0.5f + (c - 0.5f) * 0.3f, z0 + (z1 - z0) * v);
          },
          glass ? stoff::SCHEIBE : stoff::LACK);
    }
  }
}

// The rear wing: a cambered profile across the car, its top carrying the wing texture.
constexpr float WING_SPAN = 0.94f;
constexpr float WING_TE_Z = -2.395f;
constexpr float WING_LE_Z = -1.975f;
constexpr float WING_TOP_Y = 1.3785f;
constexpr float WING_TEXTURE_ROWS = 453.0f / 2048.0f;  // the chord on the texture, 1078 pixels a metre

// The NACA four-digit half-thickness for a 12% section over the 0.42 m chord, with t the fraction
// of chord from the leading edge.
float wing_thickness(float t) {
  const float chord = WING_LE_Z - WING_TE_Z;
  return 5 * 0.12f * chord *
         (0.2969f * std::sqrt(t) - 0.126f * t - 0.3516f * t * t + 0.2843f * t * t * t - 0.1015f * t * t * t * t);
}
// Camber in metres, 0 at the leading edge and 5 cm at the trailing edge.
float wing_camber(float t) { return 0.05f * t * t; }

// Samples the upper surface at 201 points so that its highest point lands on WING_TOP_Y.
float wing_base_y() {
  float top = 0;
  for (int i = 0; i <= 200; ++i) {
    const float t = static_cast<float>(i) / 200;
    top = std::max(top, wing_camber(t) + wing_thickness(t));
  }
  return WING_TOP_Y - top;
}

void add_wing(Netz& netz, int span_cells, int chord_cells) {
  const float y0 = wing_base_y();
  auto chord_t = [](float v) { return 0.5f * (1 - std::cos(PI * v)); };  // denser at the nose
  auto z_at = [](float t) { return WING_LE_Z + (WING_TE_Z - WING_LE_Z) * t; };
  // x = +0.95 maps to u 0 and x = -0.95 to u 1, with a 1 cm margin beyond each tip.
  auto u_tex = [](float x) { return (WING_SPAN + 0.01f - x) / (2 * (WING_SPAN + 0.01f)); };
  // clang-format off
  add_grid(netz, {span_cells, chord_cells},
           [&](float u, float v) {
             const float t = chord_t(v);
             return Vec3{-WING_SPAN + 2 * WING_SPAN * u, y0 + wing_camber(t) + wing_thickness(t), z_at(t)};
           },
           [&](float u, float v) { return Vec2{u_tex(-WING_SPAN + 2 * WING_SPAN * u), (1 - chord_t(v)) * WING_TEXTURE_ROWS}; },
           stoff::FLUEGEL);
  add_grid(netz, {span_cells, chord_cells, false, true, true},
           [&](float u, float v) {
             const float t = chord_t(v);
             return Vec3{-WING_SPAN + 2 * WING_SPAN * u, y0 + wing_camber(t) - wing_thickness(t), z_at(t)};
           },
           [&](float u, float) { return Vec2{u_tex(-WING_SPAN + 2 * WING_SPAN * u), 0.6f}; }, stoff::FLUEGEL);
  // clang-format on
  // Gurney flap along the trailing edge, end plates, swan-neck mounts.
  const float te_y = y0 + wing_camber(1);
  // A strip 18 mm tall across the whole span, at the trailing edge.
  add_axis_box(netz, {-WING_SPAN, te_y - 0.004f, WING_TE_Z}, {WING_SPAN, te_y + 0.014f, WING_TE_Z + 0.003f},
               stoff::SATIN);
  for (const float s : {-1.0f, 1.0f}) {
    // End plates run from each tip 14 mm outwards, reaching from 19 cm under the wing to just
    // above its top.
    const float x0 = s * WING_SPAN, x1 = s * (WING_SPAN + 0.014f);
    add_axis_box(netz, {std::min(x0, x1), y0 - 0.19f, WING_TE_Z},
                 {std::max(x0, x1), WING_TOP_Y + 0.0005f, WING_LE_Z + 0.06f}, stoff::SATIN);
    // Swan-neck mount from 1 cm under the shell top at z = -1.90, back and up to just under the
    // wing at z = -2.16.
    const Vec3 foot{s * 0.32f, curve(TOP, -1.90f) - 0.01f, -1.90f};
    const Vec3 head{s * 0.32f, y0 - 0.005f, -2.16f};
    const Vec3 half = 0.5f * (head - foot);
    const Vec3 across = normalize_or(cross({1, 0, 0}, half), {0, 0, 1});
    add_box(netz, 0.5f * (foot + head), {0.006f, 0, 0}, half, 0.045f * across, stoff::DUNKELGRAU);
  }
}

// Side mirrors: a painted cup opening backwards, the glass 8 mm inside its rim.
void add_mirrors(Netz& netz) {
  for (const float s : {-1.0f, 1.0f}) {
    const Vec3 centre{s * 0.955f, 0.96f, 0.56f};
    const Vec3 radii{0.06f, 0.045f, 0.075f};
    add_grid(
        netz, {24, 8, true, true, s > 0},
        [&](float u, float v) {
          // beta runs from the cup's forward tip (beta 0) to its rim in the plane of centre (beta
          // pi/2), so the open side faces -z.
          const float alpha = 2 * PI * u, beta = 0.5f * PI * v;
          return centre + Vec3{radii.x * std::cos(alpha) * std::sin(beta), radii.y * std::sin(alpha) * std::sin(beta),
                               radii.z * std::cos(beta)};
        },
        [](float, float) { return BLUE_FIELD; }, stoff::LACK);
    std::vector<Vec3> rim;
    for (int i = 0; i < 24; ++i) {
      const float alpha = 2 * PI * static_cast<float>(i) / 24;
      // Glass at 85% of the rim radii, 8 mm forward of the rim plane, facing back.
      rim.push_back(centre + Vec3{0.85f * radii.x * std::cos(alpha), 0.85f * radii.y * std::sin(alpha), 0.008f});
    }
    add_fan(netz, centre + Vec3{0, 0, 0.008f}, rim, {0, 0, -1}, stoff::SCHEIBE);
    // Stalk from 1 cm under the shell at x = 0.84, z = 0.60 to just inside the cup.
    const Vec3 foot{s * 0.84f, shell_height_at(0.84f, 0.60f) - 0.01f, 0.60f};
    const Vec3 head = centre + Vec3{-s * 0.05f, -0.01f, 0.01f};
    const Vec3 half = 0.5f * (head - foot);
    add_box(netz, 0.5f * (foot + head), half, {0, 0.012f, 0}, 0.03f * normalize_or(cross(half, {0, 1, 0}), {0, 0, 1}),
            stoff::DUNKELGRAU);
  }
}

void add_headlights(Netz& netz) {
  for (const float s : {-1.0f, 1.0f}) {
    const Vec3 anchor{s * 0.7995f, 0.658f, 1.8957f};
    // Direction the lamp parts are pushed out along, roughly unit length, tilted up from +z.
    const Vec3 out{0, 0.45f, 0.89f};
    add_ellipsoid(netz, anchor, {0.14f, 0.045f, 0.10f}, 8, 16, stoff::SCHWARZ);
    for (const float dx : {-0.05f, 0.04f})
      add_ellipsoid(netz, anchor + Vec3{s * dx, 0, 0} + 0.03f * out, {0.026f, 0.026f, 0.02f}, 8, 12,
                    stoff::ABBLENDLICHT);
    add_ellipsoid(netz, anchor + Vec3{s * -0.005f, 0.018f, -0.02f} + 0.03f * out, {0.11f, 0.007f, 0.012f}, 4, 16,
                  stoff::TAGFAHRLICHT);
    // The lens ellipsoid is slightly larger than the housing and encloses the lamps.
    add_ellipsoid(netz, anchor + 0.012f * out, {0.15f, 0.05f, 0.11f}, 10, 20, stoff::LEUCHTENGLAS);
  }
}

void add_tail(Netz& netz) {
  const float z = SHELL_TAIL_Z;
  for (const float s : {-1.0f, 1.0f}) {
    auto box = [&](float x0, float x1, float y0, float y1, float depth, std::uint32_t m) {
      // Mirrored by s, with min and max ordered for the box; each piece sticks out `depth` behind
      // the tail face and reaches 1 cm into the shell.
      add_axis_box(netz, {std::min(s * x0, s * x1), y0, z - depth}, {std::max(s * x0, s * x1), y1, z + 0.01f}, m);
    };
    box(0.14f, 0.86f, 0.845f, 0.895f, 0.006f, stoff::RUECKGLAS);
    box(0.16f, 0.70f, 0.860f, 0.875f, 0.010f, stoff::RUECKLICHT);
    box(0.72f, 0.85f, 0.852f, 0.888f, 0.010f, stoff::BREMSLICHT);
    for (const auto& [x, tip] : {std::pair{0.45f, -2.2926f}, std::pair{0.6f, -2.2839f}}) {
      // Chrome pipe from inside the shell to its tip, with a black cap set 1 to 30 mm back from
      // the tip.
      add_cylinder(netz, {s * x, 0.76f, z + 0.05f}, {s * x, 0.76f, tip}, 0.042f, 20, stoff::CHROM, false);
      add_cylinder(netz, {s * x, 0.76f, tip + 0.03f}, {s * x, 0.76f, tip + 0.001f}, 0.035f, 20, stoff::SCHWARZ, true);
    }
  }
  add_axis_box(netz, {-0.05f, 0.30f, z - 0.012f}, {0.05f, 0.38f, z + 0.01f}, stoff::REGENLICHT);
  // Diffuser fins and tow strap.
  for (int i = -2; i <= 2; ++i) {
    // Five fins at x = -0.56, -0.28, 0, 0.28, 0.56.
    const float x = 0.28f * static_cast<float>(i);
    add_axis_box(netz, {x - 0.006f, 0.05f, -2.36f}, {x + 0.006f, 0.29f, -1.70f}, stoff::KUNSTSTOFF);
  }
  add_axis_box(netz, {-0.70f, 0.05f, -2.32f}, {0.70f, 0.07f, -1.70f}, stoff::KUNSTSTOFF);
  add_axis_box(netz, {0.20f, 0.16f, z - 0.05f}, {0.26f, 0.19f, z + 0.02f}, stoff::ROT);
}

void add_front(Netz& netz) {
  add_axis_box(netz, {-0.95f, 0.0148f, 1.70f}, {0.95f, 0.045f, 2.295f}, stoff::SATIN);
  add_axis_box(netz, {-0.95f, 0.0148f, 2.295f}, {0.95f, 0.045f, 2.31f}, stoff::ORANGE);
  for (const float s : {-1.0f, 1.0f}) {
    // Canards on the bumper corners, side skirts between the arches, a tow strap.
    add_box(netz, {s * 0.86f, 0.36f, 2.05f}, {0.08f, 0, 0}, {0, 0.004f, 0.0f}, {0, 0, 0.05f}, stoff::BLAU);
    add_box(netz, {s * 0.84f, 0.45f, 1.98f}, {0.07f, 0, 0}, {0, 0.004f, 0.0f}, {0, 0, 0.045f}, stoff::BLAU);
    const float x0 = s * ARCH_INNER_X, x1 = s * 0.93f;
    add_axis_box(netz, {std::min(x0, x1), 0.05f, -0.82f}, {std::max(x0, x1), 0.13f, 0.85f}, stoff::SATIN);
  }
  add_axis_box(netz, {-0.26f, 0.15f, 2.25f}, {-0.20f, 0.18f, 2.30f}, stoff::ROT);
  // Wiper, bonnet pins, fuel filler, aerial.
  const float base_y = cabin_point(0.5f, 1.02f).y;
  add_axis_box(netz, {-0.55f, base_y, 1.00f}, {0.25f, base_y + 0.012f, 1.02f}, stoff::GUMMI);
  for (const float x : {-0.35f, 0.35f}) {
    // Pins and the filler sit on the shell through shell_height_at, sunk slightly below the
    // surface.
    const float y = shell_height_at(std::fabs(x), 2.0f);
    add_cylinder(netz, {x, y - 0.005f, 2.0f}, {x, y + 0.008f, 2.0f}, 0.014f, 12, stoff::CHROM, true);
  }
  const float fy = shell_height_at(0.55f, -0.95f);
  add_cylinder(netz, {-0.55f, fy - 0.01f, -0.95f}, {-0.55f, fy + 0.006f, -0.95f}, 0.05f, 24, stoff::METALL, true);
  const float roof = cabin_point(0.5f, -0.2f).y;
  add_cylinder(netz, {0, roof - 0.01f, -0.2f}, {0, roof + 0.09f, -0.32f}, 0.004f, 6, stoff::GUMMI, true);
}

// The insides of the wheel arches: a black liner round the top of each wheel and a wall
// towards the tub.
void add_arch_liners(Netz& netz) {
  for (const Radkasten& r : ARCHES) {
    for (const float s : {-1.0f, 1.0f}) {
      const float x0 = s * ARCH_INNER_X, x1 = s * 0.97f;
      // The liner covers the upper half circle plus 0.2 rad past each end.
      const float a0 = -0.2f, a1 = PI + 0.2f;
      // clang-format off
      add_grid(netz, {32, 2, false, true, s < 0},
               [&](float u, float v) {
                 const float phi = a0 + (a1 - a0) * u;
                 return Vec3{x0 + (x1 - x0) * v, r.y + r.radius * std::sin(phi), r.z + r.radius * std::cos(phi)};
               },
               [](float u, float v) { return Vec2{u, v}; }, stoff::SCHWARZ);
      add_grid(netz, {32, 4, false, true, s > 0},
               [&](float u, float v) {
                 const float phi = a0 + (a1 - a0) * u;
                 // v scales the radius from the arch centre out, so this wall is a filled sector
                 // in the plane x = x0.
                 return Vec3{x0, r.y + v * r.radius * std::sin(phi), r.z + v * r.radius * std::cos(phi)};
               },
               [](float u, float v) { return Vec2{u, v}; }, stoff::SCHWARZ);
      // clang-format on
    }
  }
}

// The floor under the tub, facing down, with round fasteners; its grid and the fasteners'
// segments make up the body's remaining vertices and triangles.
void add_floor(Netz& netz, int cells_x, int cells_z, const std::vector<int>& fasteners) {
  const float x0 = -ARCH_INNER_X, x1 = ARCH_INNER_X, z0 = -1.85f, z1 = 1.95f, y = 0.05f;
  add_grid(
      netz, {cells_x, cells_z, false, true, true},
      [&](float u, float v) {
        return Vec3{x0 + (x1 - x0) * u, y, z0 + (z1 - z0) * v};
      },
      [](float u, float v) {
        return Vec2{u, v};
      },
      stoff::KUNSTSTOFF);
  const int count = static_cast<int>(fasteners.size());
  const int columns = 8;
  for (int i = 0; i < count; ++i) {
    // Fasteners sit on an 8-column grid inside the floor with a margin. For 30 fasteners rows = 4,
    // and fastener 9 is in column 1, row 1. With a single row they sit halfway along z.
    const int rows = (count + columns - 1) / columns;
    const float fx = x0 + 0.06f + (x1 - x0 - 0.12f) * static_cast<float>(i % columns) / (columns - 1);
    const float fz = z0 + 0.1f + (z1 - z0 - 0.2f) * (rows > 1 ? static_cast<float>(i / columns) / (rows - 1) : 0.5f);
    std::vector<Vec3> rim;
    for (int k = 0; k < fasteners[i]; ++k) {
      // A fan of fasteners[i] rim points, 9 mm radius, just under the floor.
      const float phi = 2 * PI * static_cast<float>(k) / fasteners[i];
      rim.push_back({fx + 0.009f * std::cos(phi), y - 0.002f, fz + 0.009f * std::sin(phi)});
    }
    add_fan(netz, {fx, y - 0.004f, fz}, rim, {0, -1, 0}, stoff::METALL);
  }
}

// A honeycomb mesh in a plane: hexagonal cells whose six walls are flat faces of their own,
// `depth` deep behind the plane, filling a width x height rectangle around `mitte`.
void add_honeycomb(Netz& netz, Vec3 mitte, Vec3 rechts, Vec3 oben, float breite, float hoehe, float radius, float depth,
                   std::uint32_t material) {
  const Vec3 normal = normalize_or(cross(rechts, oben), {0, 0, 1});
  // Hexagons with a vertex at the top: horizontal pitch sqrt(3) * radius, vertical pitch 1.5 *
  // radius, odd rows shifted half a pitch. For 1.20 x 0.16 with radius 0.012 that gives 8 rows of
  // 57 cells.
  const float pitch_x = std::sqrt(3.0f) * radius;
  const float pitch_y = 1.5f * radius;
  const int rows = static_cast<int>((hoehe - 2 * radius) / pitch_y) + 1;
  for (int j = 0; j < rows; ++j) {
    const float y = -0.5f * hoehe + radius + pitch_y * static_cast<float>(j);
    const float shift = (j % 2) * 0.5f * pitch_x;
    const int columns = static_cast<int>((breite - pitch_x - shift) / pitch_x) + 1;
    for (int i = 0; i < columns; ++i) {
      const float x = -0.5f * breite + 0.5f * pitch_x + shift + pitch_x * static_cast<float>(i);
      const Vec3 c = mitte + x * rechts + y * oben;
      for (int k = 0; k < 6; ++k) {
        const float p0 = PI / 6 + PI / 3 * static_cast<float>(k), p1 = p0 + PI / 3;
        // Walls at 88% of the radius leave a gap between neighbouring cells.
        const float r = 0.88f * radius;
        const Vec3 a = c + r * std::cos(p0) * rechts + r * std::sin(p0) * oben;
        const Vec3 b = c + r * std::cos(p1) * rechts + r * std::sin(p1) * oben;
        // Walls go back against the normal; the tail grille passes rechts = -x so its normal is
        // -z, and both grilles recess into the body.
        const Vec3 a2 = a - depth * normal, b2 = b - depth * normal;
        // The wall faces into its cell.
        add_quad(netz, b, a, a2, b2, material, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
      }
    }
  }
}

// Slats across a vent on the shell, each a thin box following the surface.
void add_louvres(Netz& netz, float a0, float a1, float z0, float z1, int count, std::uint32_t material) {
  for (int i = 0; i < count; ++i) {
    // Slats sit at the centres of count equal bands in z, 4 mm off the shell.
    const float z = z0 + (z1 - z0) * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const Vec3 left = lift_along_normal(shell_point(a0, z), a0, z, 0.004f);
    const Vec3 right = lift_along_normal(shell_point(a1, z), a1, z, 0.004f);
    const Vec3 half = 0.5f * (right - left);
    add_box(netz, 0.5f * (left + right), half, {0, 0.004f, 0},
            0.0035f * normalize_or(cross(half, {0, 1, 0}), {0, 0, 1}), material);
  }
}

// Everything whose size does not depend on the target counts, so build_body counts it once and
// sizes the shell splits and floor around it.
void add_fixed_parts(Netz& netz, int around) {
  add_shell_ends(netz, around);
  add_cabin(netz, 100, 90);
  add_shell_patch(netz, 0.40f, 0.46f, 1.45f, 1.75f, 6, 16, stoff::SCHWARZ);
  add_shell_patch(netz, 0.54f, 0.60f, 1.45f, 1.75f, 6, 16, stoff::SCHWARZ);
  add_shell_patch(netz, 0.14f, 0.22f, -0.75f, -0.45f, 8, 12, stoff::SCHWARZ);
  add_shell_patch(netz, 0.78f, 0.86f, -0.75f, -0.45f, 8, 12, stoff::SCHWARZ);
  add_wing(netz, 96, 28);
  add_mirrors(netz);
  add_headlights(netz);
  add_tail(netz);
  add_front(netz);
  add_arch_liners(netz);
  add_honeycomb(netz, {0, 0.30f, SHELL_NOSE_Z + 0.004f}, {1, 0, 0}, {0, 1, 0}, 1.20f, 0.16f, 0.012f, 0.01f,
                stoff::KUNSTSTOFF);
  add_honeycomb(netz, {0, 0.55f, SHELL_TAIL_Z - 0.004f}, {-1, 0, 0}, {0, 1, 0}, 1.40f, 0.26f, 0.016f, 0.01f,
                stoff::KUNSTSTOFF);
  add_louvres(netz, 0.40f, 0.46f, 1.45f, 1.75f, 14, stoff::SATIN);
  add_louvres(netz, 0.54f, 0.60f, 1.45f, 1.75f, 14, stoff::SATIN);
}

// pack_body quantises each coordinate over this same box.
void clamp_to_box(Netz& netz, const Teilmass& mass) {
  for (Ecke& e : netz.ecken) {
    e.ort = {std::clamp(e.ort.x, mass.kasten_min.x, mass.kasten_max.x),
             std::clamp(e.ort.y, mass.kasten_min.y, mass.kasten_max.y),
             std::clamp(e.ort.z, mass.kasten_min.z, mass.kasten_max.z)};
  }
}

constexpr int SHELL_AROUND = 160;
constexpr int SHELL_ALONG = 220;

}  // namespace

Ergebnis<Netz> build_body(const Teilmass& mass) {
  Netz fixed;
  add_shell(fixed, SHELL_AROUND, SHELL_ALONG, 0);
  add_fixed_parts(fixed, SHELL_AROUND);
  const Zaehlung base = count(fixed);
  // Vertices and triangles still missing once the unsplit shell and the fixed parts are built.
  const long long dv = static_cast<long long>(mass.ecken) - static_cast<long long>(base.ecken);
  const long long dt = static_cast<long long>(mass.indizes / 3) - static_cast<long long>(base.dreiecke);
  const long long row = SHELL_AROUND + 1;
  // Floor grid a x b, s panel splits of the shell, and r fasteners carrying the rest.
  for (int a = 8; a <= 64; ++a) {
    for (int b = 40; b <= 400; ++b) {
      // The search takes a floor grid a x b as (a + 1)(b + 1) vertices and 2ab triangles, and each
      // fastener fan of k rim points as k + 1 vertices and k triangles. The check after building
      // confirms it.
      const long long ft = 2LL * a * b;
      const long long rest_t = dt - ft;
      // Larger b only adds triangles, so once there are too many the rest of this b range is
      // skipped.
      if (rest_t < 0) break;
      const long long fv = static_cast<long long>(a + 1) * (b + 1);
      for (int s = 0; s <= 60; ++s) {
        const long long rest_v = dv - fv - s * row;
        // Fans add one more vertex than triangles each, so the vertices left over minus the
        // triangles left over is the fastener count.
        const long long r = rest_v - rest_t;
        // Accepts 24 to 400 fasteners with 6 to 24 segments each; the first a, b, s in search
        // order that fits wins.
        if (r < 24 || r > 400 || rest_t < 6 * r || rest_t > 24 * r) continue;
        std::vector<int> fasteners(static_cast<std::size_t>(r), static_cast<int>(rest_t / r));
        // Spreads the segments evenly: 1000 triangles over 60 fasteners give 16 each, and the
        // first 40 get 17.
        for (long long i = 0; i < rest_t % r; ++i) ++fasteners[static_cast<std::size_t>(i)];
        Netz netz;
        add_shell(netz, SHELL_AROUND, SHELL_ALONG, s);
        add_fixed_parts(netz, SHELL_AROUND);
        add_floor(netz, a, b, fasteners);
        clamp_to_box(netz, mass);
        const Zaehlung z = count(netz);
        // A mismatch here ends the build with an error; no other combination is tried.
        if (z.ecken != mass.ecken || z.dreiecke * 3 != mass.indizes) {
          return fehler("Aufbau: die Zaehlung stimmt nicht (" + std::to_string(z.ecken) + " Ecken, " +
                        std::to_string(z.dreiecke) + " Dreiecke)");
        }
        return netz;
      }
    }
  }
  return fehler("Aufbau: " + std::to_string(base.ecken) + " Ecken und " + std::to_string(base.dreiecke) +
                " Dreiecke lassen sich nicht auf die Zielzahlen ergaenzen");
}

}  // namespace quorvalen::wagenbau
