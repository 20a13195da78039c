// The landscape: trees scattered round the circuit and a ring of hills on the horizon, placed
// by one seeded generator so every run builds the same scenery.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "netz/netz.h"
#include "szenen/strecke/strecken_teile.h"

namespace quorvalen {

namespace {

class Xorshift {
 public:
  // Uniform in [0, 1) from the top 24 bits of the next 32-bit xorshift output.
  float next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_ >> 8) * 0x1p-24f;
  }

 private:
  std::uint32_t x_ = 1'592'621'797u;
};

constexpr int MOST_TREES = 520;
constexpr int TREE_ATTEMPTS = 20'000;
constexpr int HILLS = 36;

}  // namespace

void add_trees_and_hills(const TrackLayout& track, Netz& netz) {
  Xorshift zufall;
  int trees = 0;
  for (int attempt = 0; attempt < TREE_ATTEMPTS && trees < MOST_TREES; ++attempt) {
    const float x = -700 + 1400 * zufall.next();
    const float z = -450 + 1100 * zufall.next();
    if (std::fabs(x) < 200 && std::fabs(z) < 60) continue;
    if (std::fabs(locate_on_track(track, {x, 0, z}).quer) < 34) continue;
    if (in_gravel_zone(track, {x, 0, z})) continue;
    const float h = 9 + 8 * zufall.next();
    const float r = 2.6f + 2 * zufall.next();
    add_cylinder(netz, {x, 0, z}, {x, 0.45f * h, z}, 0.28f, 6, mat::M_STAMM, false);
    add_ellipsoid(netz, {x, 0.62f * h, z}, {r, 0.38f * h, r}, 5, 7, mat::M_KRONE);
    ++trees;
  }
  const float two_pi = 2 * std::numbers::pi_v<float>;
  for (int l = 0; l < HILLS; ++l) {
    const float phi = two_pi * static_cast<float>(l) / HILLS + (-0.05f + 0.1f * zufall.next());
    const float distance = 1500 + 800 * zufall.next();
    const float rx = 300 + 300 * zufall.next();
    const float ry = 60 + 110 * zufall.next();
    const float rz = 300 + 300 * zufall.next();
    add_ellipsoid(netz, {distance * std::cos(phi), -20, distance * std::sin(phi)}, {rx, ry, rz}, 6, 12, mat::M_HUEGEL);
  }
}

}  // namespace quorvalen
