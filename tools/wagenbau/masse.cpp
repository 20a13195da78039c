/*
 * Holds the car's fixed tables as function-local statics, built on the first call and returned by
 * reference, so every caller shares the same objects. The part table gives pivots, boxes and the
 * exact vertex and index counts the builders must hit. Material entries are indexed by the stoff
 * constants.
 */
#include "wagenbau/masse.h"

namespace quorvalen::wagenbau {

const std::array<Teilmass, 5>& body_and_wheel_measures() {
  // Body first, then four wheels; each row ends with vertex count, then index count. Every wheel
  // has 18'852 indices (6'284 triangles) but its own vertex count, which build_wheel meets through
  // seams and splits. The x extents of each pair's boxes are mirrored, −0.1664..0.1704 against
  // −0.1704..0.1664.
  static const std::array<Teilmass, 5> measures = {{
      {{0, 0, 0}, {-1.017f, 0.0148f, -2.3975f}, {1.017f, 1.3792f, 2.31f}, 94'624, 382'584},
      {{0.798f, 0.325f, 1.2295f}, {-0.1664f, -0.3253f, -0.3253f}, {0.1704f, 0.3253f, 0.3253f}, 5'443, 18'852},
      {{-0.798f, 0.325f, 1.2295f}, {-0.1704f, -0.3253f, -0.3253f}, {0.1664f, 0.3253f, 0.3253f}, 5'477, 18'852},
      {{0.788f, 0.355f, -1.2295f}, {-0.1791f, -0.3554f, -0.3554f}, {0.1831f, 0.3554f, 0.3554f}, 5'276, 18'852},
      {{-0.788f, 0.355f, -1.2295f}, {-0.1831f, -0.3554f, -0.3554f}, {0.1791f, 0.3554f, 0.3554f}, 5'281, 18'852},
  }};
  return measures;
}

const std::vector<WagenMaterial>& car_materials() {
  // colour RGBA, metalness, roughness, emitted light, texture, role
  static const std::vector<WagenMaterial> materials = {
      {{1, 1, 1, 1}, 0, 0.4f, {0, 0, 0}, 0, rolle::R_FLAECHE},
      {{0.088f, 0.09f, 0.095f, 1}, 0, 0.78f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.02f, 0.021f, 0.024f, 1}, 0.1f, 0.62f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.013f, 0.015f, 0.019f, 1}, 0, 0.06f, {0, 0, 0}, -1, rolle::R_GLAS},
      {{0.74f, 0.8f, 0.88f, 0.2f}, 0, 0.02f, {0, 0, 0}, -1, rolle::R_SCHEINWERFERGLAS},
      {{1, 1, 1, 1}, 0, 0.42f, {0, 0, 0}, 1, rolle::R_FLAECHE},
      {{0.055f, 0.057f, 0.062f, 1}, 0.12f, 0.44f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.7305f, 0.1274f, 0.0103f, 1}, 0, 0.4f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.026f, 0.026f, 0.028f, 1}, 0, 0.92f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.33f, 0.34f, 0.36f, 1}, 0.85f, 0.26f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.62f, 0.63f, 0.65f, 1}, 1, 0.18f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.002f, 0.002f, 0.002f, 1}, 0, 1, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.4f, 0.048f, 0.04f, 1}, 0.35f, 0.34f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.0482f, 0.1746f, 0.4793f, 1}, 0, 0.4f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{1, 0.02f, 0.01f, 1}, 0, 0.3f, {10, 0.2f, 0.1f}, -1, rolle::R_BREMS},
      {{0.18f, 0.022f, 0.02f, 1}, 0, 0.1f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{1, 0.04f, 0.02f, 1}, 0, 0.3f, {4, 0.16f, 0.08f}, -1, rolle::R_RUECK},
      {{1, 0.03f, 0.02f, 1}, 0, 0.3f, {7, 0.21f, 0.14f}, -1, rolle::R_REGEN},
      {{1, 0.97f, 0.92f, 1}, 0, 0.3f, {12, 11.64f, 11.04f}, -1, rolle::R_ABBLEND},
      {{0.92f, 0.95f, 1, 1}, 0, 0.3f, {7.36f, 7.6f, 8}, -1, rolle::R_TAGFAHR},
      {{0.034f, 0.034f, 0.037f, 1}, 0, 0.94f, {0, 0, 0}, -1, rolle::R_REIFEN},
      {{0.215f, 0.222f, 0.238f, 1}, 0.88f, 0.3f, {0, 0, 0}, -1, rolle::R_FLAECHE},
      {{0.3f, 0.302f, 0.315f, 1}, 0.92f, 0.38f, {0, 0, 0}, -1, rolle::R_FLAECHE},
  };
  return materials;
}

const std::vector<WagenAnker>& car_anchors() {
  // Near unit length: 0.0599² + 0.9982² ≈ 0.99999. These locals only feed the static's initialiser
  // on the first call.
  const Vec3 forward_down{0, -0.0599f, 0.9982f};
  const Vec3 down{0, -1, 0};
  // Pairs mirrored in x; the last field is 0 for the two at z = 1.8957 and 1 for the four near z =
  // −2.29.
  static const std::vector<WagenAnker> anchors = {
      {{0.7995f, 0.658f, 1.8957f}, forward_down, 0},
      {{-0.7995f, 0.658f, 1.8957f}, forward_down, 0},
      {{0.45f, 0.76f, -2.2926f}, down, 1},
      {{-0.45f, 0.76f, -2.2926f}, down, 1},
      {{0.6f, 0.76f, -2.2839f}, down, 1},
      {{-0.6f, 0.76f, -2.2839f}, down, 1},
  };
  return anchors;
}

}  // namespace quorvalen::wagenbau
