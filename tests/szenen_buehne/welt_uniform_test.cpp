/*
 * Tests the per-frame world uniform built from an Aufnahme and the sun helpers it uses.
 * make_world_uniform copies weather, camera and time into Vec4f slots, caps the lamp list and
 * fills the view-projection pair and the previous camera's matrices. sun_direction turns elevation
 * and azimuth in degrees into a unit vector. sun_shadow_matrix builds an orthographic box around a
 * focus point.
 */
#include "szenen/buehne/welt_uniform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvalen {
namespace {

Aufnahme frame() {
  Aufnahme a;
  a.wetter.sonne_hoehe = 48;
  a.wetter.sonne_richtung = 125;
  a.wetter.sonne_staerke = 3;
  a.wetter.himmel_oben = {0.1f, 0.2f, 0.3f};
  a.wetter.wolken = 0.4f;
  a.wetter.belichtung = 0.7f;
  a.kamera = {{0, 1.5f, 10}, {0, 1, 0}, 50};
  a.kamera_vorher = {{0, 1.5f, 10.2f}, {0, 1, 0}, 50};
  a.zeit = 2.5f;
  a.schatten_halbe_groesse = 22;
  a.szene2 = {0.5f, 3, 0};
  return a;
}

// The counts 0, 3, 8 and 11 cover empty input, a partial list, an exact fit and an overflow past
// LAMPEN.
TEST(WorldUniform, TakesAtMostEightLamps) {
  for (std::size_t count : {0u, 3u, 8u, 11u}) {
    Aufnahme a = frame();
    for (std::size_t i = 0; i < count; ++i) a.lampen.push_back(Lampe{{float(i), 0, 0, 5}, {1, 1, 1, -2}, {}});
    const Welt w = make_world_uniform(a);
    const std::size_t used = std::min<std::size_t>(count, 8);
    // The used lamp count goes into szene2 w, while szene2 x and y are passed through from the
    // frame.
    EXPECT_EQ(w.szene2[3], static_cast<float>(used)) << count;
    EXPECT_EQ(w.szene2[0], 0.5f);
    EXPECT_EQ(w.szene2[1], 3);
    for (std::size_t i = 0; i < LAMPEN; ++i) EXPECT_EQ(w.lampen[i].ort[0], i < used ? float(i) : 0.0f);
    // The last slot's w is 5 only when at least eight lamps came in, which shows lamps after the
    // eighth are dropped rather than overwriting it.
    EXPECT_EQ(w.lampen[LAMPEN - 1].ort[3], count >= 8 ? 5.0f : 0.0f);
  }
}

TEST(WorldUniform, FixedFieldsAndWeather) {
  const Welt w = make_world_uniform(frame());
  // The picture size and its reciprocals are fixed and do not come from the frame.
  EXPECT_EQ(w.bild, (Vec4f{2560, 1440, 1 / 2560.0f, 1 / 1440.0f}));
  EXPECT_EQ(w.sonnen_farbe[3], 0.99998891f);
  EXPECT_EQ(w.himmel_horizont[3], 1.0f);
  EXPECT_EQ(w.himmel_oben, (Vec4f{0.1f, 0.2f, 0.3f, 0.4f}));
  // The w component carries the frame time, 2.5.
  EXPECT_EQ(w.kamera, (Vec4f{0, 1.5f, 10, 2.5f}));
  EXPECT_EQ(w.sonne[3], 3);
  EXPECT_EQ(w.vorher, camera_matrices(frame().kamera_vorher));
  const Mat4 product = mat4_mul(w.inv_sicht_proj, w.sicht_proj);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], IDENTITAET[i], 1e-4f) << i;
}

// An elevation of 90° gives straight up whatever the azimuth, and 0° elevation with 0° azimuth
// gives +x.
TEST(SunDirection, FromElevationAndAzimuth) {
  struct Case {
    float hoehe, richtung;
    Vec3 expected;
  };
  const Case cases[] = {
      {48, 125, {-0.384f, 0.743f, 0.548f}},
      {90, 30, {0, 1, 0}},
      {0, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 d = sun_direction(c.hoehe, c.richtung);
    EXPECT_NEAR(d.x, c.expected.x, 1e-3f) << c.hoehe;
    EXPECT_NEAR(d.y, c.expected.y, 1e-3f) << c.hoehe;
    EXPECT_NEAR(d.z, c.expected.z, 1e-3f) << c.hoehe;
  }
}

TEST(SunShadowMatrix, BoxAroundTheFocusWithReversedDepth) {
  const Vec3 mitte{4, 0, -3};
  for (float hoehe : {48.0f, 90.0f}) {  // 90 degrees takes the other up vector
    const Vec3 d = sun_direction(hoehe, 125);
    const Mat4 s = sun_shadow_matrix(d, mitte, 22);
    const float e = 84;
    // Depth is reversed: a point 83.5 m toward the sun maps to z = 1 and one 84 m away from it to
    // z = 0.
    const Vec3 nah = transform_point(s, mitte + (e - 0.5f) * d);
    const Vec3 fern = transform_point(s, mitte + (e - 2 * e) * d);
    const Vec3 fokus = transform_point(s, mitte);
    EXPECT_NEAR(nah.z, 1, 1e-5f) << hoehe;
    EXPECT_NEAR(fern.z, 0, 1e-5f) << hoehe;
    EXPECT_NEAR(fokus.x, 0, 1e-5f) << hoehe;
    EXPECT_NEAR(fokus.y, 0, 1e-5f) << hoehe;
    // 22 m across the sun direction reaches the edge of the box.
    const Vec3 quer = normalize_or(cross(d, {0, 0, 1}), {1, 0, 0});
    const Vec3 rand = transform_point(s, mitte + 22 * quer);
    // An offset of 22 m across the sun direction lands on the unit circle, so the half size sets
    // the box's reach in x and y.
    EXPECT_NEAR(std::hypot(rand.x, rand.y), 1, 1e-4f) << hoehe;
  }
}

}  // namespace
}  // namespace quorvalen
