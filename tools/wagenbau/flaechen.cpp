/*
 * Appends generated surfaces to a Netz: a sampled parameter grid, a profile revolved about the x
 * axis, and a flat fan. Each builder takes the current vertex count as the base for its new
 * indices, so it only adds and never touches what is already in the mesh. Normals come from
 * neighbouring positions in add_grid, from the profile in add_lathe and from the caller in
 * add_fan. add_lathe and add_fan test each quad or triangle against those normals to choose its
 * winding.
 */
#include "wagenbau/flaechen.h"

#include <cmath>
#include <numbers>

namespace quorvalen::wagenbau {

namespace {

// Fallback normal when a difference or profile normal has zero length, as where a grid row
// collapses to one point.
constexpr Vec3 UP{0, 1, 0};

void triangle(Netz& netz, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  netz.indizes.insert(netz.indizes.end(), {a, b, c});
}

}  // namespace

void add_grid(Netz& netz, const Raster& raster, const Flaeche& ort, const Abbildung& uv, std::uint32_t material) {
  // A ring without a seam column wraps onto column 0 and stores nu columns; otherwise column nu is
  // a separate vertex at u = 1. With nu = 4 and nv = 2 that is 12 or 15 vertices.
  const int columns = raster.ring && !raster.naht ? raster.nu : raster.nu + 1;
  const int rows = raster.nv + 1;
  std::vector<Vec3> p(static_cast<std::size_t>(columns) * rows);
  auto at = [&](int i, int j) -> Vec3& { return p[static_cast<std::size_t>(j) * columns + i]; };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // All positions are sampled first, because each normal needs the neighbours on both sides.
      at(i, j) = ort(static_cast<float>(i) / raster.nu, static_cast<float>(j) / raster.nv);
    }
  }
  const auto base = static_cast<std::uint32_t>(netz.ecken.size());
  const float sign = raster.umdrehen ? -1.0f : 1.0f;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      Vec3 du;
      if (raster.ring) {
        // Around a ring the neighbours wrap; the seam column repeats the first one.
        const int period = raster.nu;
        // The seam column i = nu maps to ii = 0, so it gets the same neighbours and normal as
        // column 0; only its uv differs.
        const int ii = i % period;
        du = at((ii + 1) % period, j) - at((ii + period - 1) % period, j);
      } else {
        // At an open edge the difference becomes one-sided, the point itself standing in for the
        // missing neighbour; dv is clamped the same way in the first and last rows.
        du = at(std::min(i + 1, columns - 1), j) - at(std::max(i - 1, 0), j);
      }
      const Vec3 dv = at(i, std::min(j + 1, rows - 1)) - at(i, std::max(j - 1, 0));
      // The sign flip matches the reversed winding below, so normals and front faces agree.
      const Vec3 n = normalize_or(sign * cross(du, dv), UP);
      const float u = static_cast<float>(i) / raster.nu;
      const float v = static_cast<float>(j) / raster.nv;
      netz.ecken.push_back({at(i, j), n, material, uv(u, v)});
    }
  }
  for (int j = 0; j < raster.nv; ++j) {
    for (int i = 0; i < raster.nu; ++i) {
      // Only a seamless ring has columns = nu, where the last cell wraps to column 0; with nu + 1
      // columns, i + 1 never reaches columns.
      const int i1 = (i + 1) % columns;
      const std::uint32_t a = base + static_cast<std::uint32_t>(j * columns + i);
      const std::uint32_t b = base + static_cast<std::uint32_t>(j * columns + i1);
      const std::uint32_t c = base + static_cast<std::uint32_t>((j + 1) * columns + i1);
      const std::uint32_t d = base + static_cast<std::uint32_t>((j + 1) * columns + i);
      if (raster.umdrehen) {
        triangle(netz, a, c, b);
        triangle(netz, a, d, c);
      } else {
        triangle(netz, a, b, c);
        triangle(netz, a, c, d);
      }
    }
  }
}

void add_lathe(Netz& netz, const Drehteil& teil, std::uint32_t material) {
  const float two_pi = 2 * std::numbers::pi_v<float>;
  for (const auto& lauf : teil.laeufe) {
    const auto base = static_cast<std::uint32_t>(netz.ecken.size());
    // Each run gets its own vertex rings, so the point shared by two runs is stored twice and the
    // shading creases there.
    const int columns = teil.naht ? teil.segmente + 1 : teil.segmente;
    for (const Profilpunkt& q : lauf) {
      for (int i = 0; i < columns; ++i) {
        const float phi = teil.phase + two_pi * static_cast<float>(i) / teil.segmente;
        const float c = std::cos(phi), s = std::sin(phi);
        const Vec3 n = normalize_or({teil.seite * q.nx, q.nr * c, q.nr * s}, UP);
        netz.ecken.push_back(
            {{teil.seite * q.x, q.r * c, q.r * s}, n, material, {static_cast<float>(i) / teil.segmente, q.x}});
      }
    }
    // A run of one point adds a vertex ring but no triangles.
    for (std::size_t k = 0; k + 1 < lauf.size(); ++k) {
      // Orient each quad by the profile normal, so the caller's point order does not matter.
      const Vec3 a{teil.seite * lauf[k].x, lauf[k].r, 0};
      const Vec3 b{teil.seite * lauf[k + 1].x, lauf[k + 1].r, 0};
      const Vec3 tangent = b - a;
      const Vec3 around{0, 0, 1};  // direction of growing angle at phi = 0
      const Vec3 face = cross(tangent, around);
      const Vec3 wanted{teil.seite * (lauf[k].nx + lauf[k + 1].nx), lauf[k].nr + lauf[k + 1].nr, 0};
      // The test is made at phi = 0 only; turning about the axis keeps its sign for every segment,
      // and seite mirrors tangent and wanted alike.
      const bool forward = dot(face, wanted) >= 0;
      for (int i = 0; i < teil.segmente; ++i) {
        const int i1 = (i + 1) % columns;
        const std::uint32_t p = base + static_cast<std::uint32_t>(k * columns + i);
        const std::uint32_t q = base + static_cast<std::uint32_t>(k * columns + i1);
        const std::uint32_t r = base + static_cast<std::uint32_t>((k + 1) * columns + i1);
        const std::uint32_t t = base + static_cast<std::uint32_t>((k + 1) * columns + i);
        if (forward) {
          triangle(netz, p, t, r);
          triangle(netz, p, r, q);
        } else {
          triangle(netz, p, r, t);
          triangle(netz, p, q, r);
        }
      }
    }
  }
}

void add_fan(Netz& netz, Vec3 mitte, const std::vector<Vec3>& rand, Vec3 normale, std::uint32_t material) {
  const auto c = static_cast<std::uint32_t>(netz.ecken.size());
  netz.ecken.push_back({mitte, normale, material, {0.5f, 0.5f}});
  for (std::size_t i = 0; i < rand.size(); ++i) {
    // The rim is not closed by a duplicate vertex; the last triangle reuses vertex c + 1. With an
    // empty rim only the centre is added.
    const float f = static_cast<float>(i) / static_cast<float>(rand.size());
    netz.ecken.push_back({rand[i], normale, material, {f, 0}});
  }
  const auto k = static_cast<std::uint32_t>(rand.size());
  for (std::uint32_t i = 0; i < k; ++i) {
    const std::uint32_t a = c + 1 + i;
    const std::uint32_t b = c + 1 + (i + 1) % k;
    if (dot(cross(rand[i] - mitte, rand[(i + 1) % k] - mitte), normale) >= 0) {
      triangle(netz, c, a, b);
    } else {
      triangle(netz, c, b, a);
    }
  }
}

// Totals over the whole Netz, not one builder's addition; triangles are the index count over
// three.
Zaehlung count(const Netz& netz) { return {netz.ecken.size(), netz.indizes.size() / 3}; }

}  // namespace quorvalen::wagenbau
