// Surface builders of the car generator: parameter grids, lathes about the wheel axle and
// fans. They append to a Netz like the scene builders do; the material is a car material.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "netz/netz.h"

namespace quorvalen::wagenbau {

using Flaeche = std::function<Vec3(float u, float v)>;
using Abbildung = std::function<Vec2(float u, float v)>;

struct Raster {
  int nu = 1;             // cells along u
  int nv = 1;             // cells along v
  bool ring = false;      // u closes on itself; with a shared seam the last column is the first
  bool naht = true;       // a closed ring keeps a separate seam column (one more vertex a row)
  bool umdrehen = false;  // front faces along -(dP/du x dP/dv)
};

// A grid of surface points f(i / nu, j / nv); normals from the neighbouring points, the front
// along dP/du x dP/dv. (nu + 1 or nu) x (nv + 1) vertices, 2 nu nv triangles.
void add_grid(Netz& netz, const Raster& raster, const Flaeche& ort, const Abbildung& uv, std::uint32_t material);

// One point of a lathe profile about the x axis: axial position, radius, and the surface
// normal in the (axial, radial) plane.
struct Profilpunkt {
  float x = 0, r = 0, nx = 0, nr = 1;
};

// Revolves runs of profile points about the x axis (x times `seite`); each run is smooth
// within and creased against the next. `segmente` steps around, starting at angle `phase`.
// A run of k points gives (k - 1) x segmente x 2 triangles.
struct Drehteil {
  std::vector<std::vector<Profilpunkt>> laeufe;
  int segmente = 32;
  bool naht = true;
  float seite = 1;
  float phase = 0;
};
void add_lathe(Netz& netz, const Drehteil& teil, std::uint32_t material);

// A closed fan: the centre and a ring of points, k triangles, k + 1 vertices.
void add_fan(Netz& netz, Vec3 mitte, const std::vector<Vec3>& rand, Vec3 normale, std::uint32_t material);

// Counts of what a builder appended, for checking against the car file's tables.
struct Zaehlung {
  std::size_t ecken = 0;
  std::size_t dreiecke = 0;
};
Zaehlung count(const Netz& netz);

}  // namespace quorvalen::wagenbau
