// The jet as one mesh in model coordinates: nose along +z (probe tip at z = 9.35), up +y, the
// left wing along +x, the nozzles ending at z = -8.75. The track shader colours it by material;
// texture coordinates are positions on the jet in metres.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "netz/netz.h"

namespace quorvalen {

// A closed tube through rings of equally many points, running towards -z with their points
// counter-clockwise seen from +z. Normals come from the step to the next ring and the ring's
// tangent and point out of the tube; where those give no direction (the last ring) the point's
// radial (x, y) direction.
void loft_rings(Netz& netz, const std::vector<std::vector<Vec3>>& rings, std::uint32_t material);

// A flat plate with a thickness per corner: top face along `normale`, bottom face against it,
// four sides in jet paint facing outwards.
void add_plate(Netz& netz, const std::array<Vec3, 4>& ecken, const std::array<float, 4>& dicken, Vec3 normale,
               std::uint32_t oben, std::uint32_t unten, bool wall_uv);

Netz build_jet_mesh();

}  // namespace quorvalen
