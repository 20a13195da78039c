// The closed mesh of one crew figure in racing overalls, helmet, gloves and boots, swept round
// its skeleton in world coordinates. Every pose gives the same vertex and index counts, so the
// figures of a scene share one index buffer and only their vertices change per frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "netz/netz.h"
#include "szenen/buehne/gerippe.h"

namespace quorvalen {

// One cross-section of a tube: a superellipse round `mitte` in the plane across `richtung`.
struct Ring {
  Vec3 mitte;
  Vec3 richtung;   // along the tube
  Vec3 vorn;       // the ring's forward axis, across the tube
  float r1 = 0;    // half-axis to the side
  float r2 = 0;    // half-axis forwards
  float wert = 0;  // uv.y of the ring's vertices
};

// The radius of a limb over the distance from its upper joint (m), piecewise linear.
struct Stuetzpunkt {
  float abstand, radius;
};

// The 18 rings of a limb from its upper joint A over the middle joint B to the lower joint C,
// starting `vorlauf` above A and rounding B over `rundung`.
using LimbRings = std::array<Ring, 18>;
LimbRings limb_rings(Vec3 a, Vec3 b, Vec3 c, float vorlauf, float rundung, std::span<const Stuetzpunkt> tabelle,
                     Vec3 bezug, float uv_versatz, float groesse);

// The builders append vertices to `ecken` and, unless `indizes` is null, their triangles to
// `indizes` (positions in `ecken`).

// n + 1 vertices round each ring (the last repeats the first), joined ring to ring.
void sweep_tube(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, std::span<const Ring> ringe,
                std::uint32_t segmente, float exponent, std::uint32_t material);

// A flat fan over a ring's outline: one centre and 22 outline vertices.
void cap_ring(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, const Ring& ring, std::uint32_t material,
              Vec3 normale);

// The vertical coordinate below which a blob is flattened, by longitude.
using Boden = std::function<float(float laenge)>;
float floor_hand(float laenge);
float floor_boot(float laenge);
float floor_helmet(float laenge);

// A closed superellipsoid of m rings and n segments round `mitte`, flattened at its floor.
void closed_blob(std::vector<Ecke>& ecken, std::vector<std::uint32_t>* indizes, Vec3 mitte, Vec3 seite, Vec3 oben,
                 Vec3 vorn, std::uint32_t ringe, std::uint32_t segmente, float exponent, std::uint32_t material,
                 const Boden& boden);

// Appends one figure.
void build_figure_mesh(Netz& netz, const Figur& figur);

// Appends one figure's vertices alone, in build_figure_mesh's order: what changes from frame to
// frame, since the triangles are the same in every pose.
void build_figure_vertices(std::vector<Ecke>& ecken, const Figur& figur);

}  // namespace quorvalen
