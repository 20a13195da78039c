// Static scene geometry built on the processor: one vertex format, 32-bit triangle lists,
// and the builders every scene mesh is assembled from. The surface look is not stored in the
// vertex; each vertex names a material that the track shader turns into colour and pattern.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "netz/vec3.h"

namespace quorvalen {

// One mesh vertex; also the vertex-buffer layout (36-byte stride).
struct Ecke {
  Vec3 ort;
  Vec3 normale;
  std::uint32_t material = 0;
  Vec2 uv;
};
static_assert(sizeof(Ecke) == 36);
static_assert(offsetof(Ecke, ort) == 0);
static_assert(offsetof(Ecke, normale) == 12);
static_assert(offsetof(Ecke, material) == 24);
static_assert(offsetof(Ecke, uv) == 28);

// One car-model vertex: the same nine words as Ecke, with uv before the material.
struct WagenEcke {
  Vec3 ort;
  Vec3 normale;
  Vec2 uv;
  std::uint32_t material = 0;
};
static_assert(sizeof(WagenEcke) == 36);
static_assert(offsetof(WagenEcke, ort) == 0);
static_assert(offsetof(WagenEcke, normale) == 12);
static_assert(offsetof(WagenEcke, uv) == 24);
static_assert(offsetof(WagenEcke, material) == 32);

struct Netz {
  std::vector<Ecke> ecken;
  std::vector<std::uint32_t> indizes;  // triangle list, absolute positions in ecken
};

// Material numbers; the track shader carries the same table under the same names.
namespace mat {
inline constexpr std::uint32_t M_GRAS = 0;
inline constexpr std::uint32_t M_ASPHALT = 1;
inline constexpr std::uint32_t M_LINIE = 2;
inline constexpr std::uint32_t M_CURB = 3;
inline constexpr std::uint32_t M_WURST = 4;
inline constexpr std::uint32_t M_KIES = 5;
inline constexpr std::uint32_t M_BETON = 6;
inline constexpr std::uint32_t M_LEITPLANKE = 7;
inline constexpr std::uint32_t M_REIFENSTAPEL = 8;
inline constexpr std::uint32_t M_TRIBUENE = 9;
inline constexpr std::uint32_t M_DACH = 10;
inline constexpr std::uint32_t M_FASSADE = 11;
inline constexpr std::uint32_t M_GARAGE = 12;
inline constexpr std::uint32_t M_STAMM = 13;
inline constexpr std::uint32_t M_KRONE = 14;
inline constexpr std::uint32_t M_HUEGEL = 15;
inline constexpr std::uint32_t M_ZIELLINIE = 16;
inline constexpr std::uint32_t M_PODIUM = 17;
inline constexpr std::uint32_t M_LEUCHTE = 18;
inline constexpr std::uint32_t M_BLAU = 19;
inline constexpr std::uint32_t M_ORANGE = 20;
inline constexpr std::uint32_t M_STAHL = 21;
inline constexpr std::uint32_t M_ROTLICHT = 22;
inline constexpr std::uint32_t M_RUMPF = 23;
inline constexpr std::uint32_t M_GARAGENBODEN = 24;
inline constexpr std::uint32_t M_BOXENGASSE = 25;
inline constexpr std::uint32_t M_SCHWARZ = 26;
inline constexpr std::uint32_t M_JETLACK = 27;
inline constexpr std::uint32_t M_JETGLAS = 28;
inline constexpr std::uint32_t M_DUESE = 29;
inline constexpr std::uint32_t M_ANZUG = 30;
inline constexpr std::uint32_t M_HELM = 31;
inline constexpr std::uint32_t M_HAUT = 32;
inline constexpr std::uint32_t M_FLASCHE = 33;
inline constexpr std::uint32_t M_SCHLAUCH = 34;
inline constexpr std::uint32_t M_FOLIE = 35;
inline constexpr std::uint32_t M_JETLOGO_OBEN = 36;
inline constexpr std::uint32_t M_JETLOGO_UNTEN = 37;
inline constexpr std::uint32_t M_JETLICHT = 38;
inline constexpr std::uint32_t M_HANDSCHUH = 39;
inline constexpr std::uint32_t M_STIEFEL = 40;
inline constexpr std::uint32_t M_HAUBE = 41;
inline constexpr std::uint32_t M_ANZAHL = 42;  // the count, not a material
}  // namespace mat

// Every builder appends its vertices first, then its indices, which count from the vertex
// count before the call. Triangles wind so that (p1 - p0) x (p2 - p0) points along the
// vertex normals.

// Four corners with one face normal (from p0's two edges; (0, 1, 0) for a degenerate quad).
void add_quad(Netz& netz, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, std::uint32_t material, const std::array<Vec2, 4>& uv);

// A quad whose front faces along the given normal whatever the corner order; the normal is
// stored as passed. uv comes from the corner's own position: (z, y) for wall-style, else (z, x).
void add_facing_quad(Netz& netz, const std::array<Vec3, 4>& ecken, std::uint32_t material, Vec3 normale, bool wall_uv);

// Box around a centre with half-axes a, b, c (right-handed half-axes give outward faces);
// uv in metres along each face.
void add_box(Netz& netz, Vec3 mitte, Vec3 a, Vec3 b, Vec3 c, std::uint32_t material);

// Axis-aligned box between its minimum and maximum corner; uv in metres along each face.
void add_axis_box(Netz& netz, Vec3 minimum, Vec3 maximum, std::uint32_t material);

// Latitude-longitude ellipsoid, ring 0 at the top pole; uv are fractions 0..1.
// Needs rings >= 1 and segments >= 1.
void add_ellipsoid(Netz& netz, Vec3 mitte, Vec3 radien, std::uint32_t rings, std::uint32_t segments,
                   std::uint32_t material);

// Cylinder side from e0 to e1, with flat caps when asked; uv.x is the arc length, uv.y the
// distance along the axis. Needs segments >= 1, and >= 2 with caps.
void add_cylinder(Netz& netz, Vec3 e0, Vec3 e1, float radius, std::uint32_t segments, std::uint32_t material,
                  bool caps);

}  // namespace quorvalen
