/*
 * Computes the per-frame world uniform from a scene's Aufnahme. It fills camera matrices for this
 * and the previous frame, the inverse view-projection, the sun direction and its shadow
 * projection. Weather colours are packed into vec4s, with extra scalars in their w slots.
 */
#include "szenen/buehne/welt_uniform.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

// Degrees to radians, pi / 180.
constexpr float GRAD = 0.017453292f;

Vec4f vec4(Farbe3 c, float w) { return {c.r, c.g, c.b, w}; }

}  // namespace

Vec3 sun_direction(float hoehe_grad, float richtung_grad) {
  const float el = hoehe_grad * GRAD, az = richtung_grad * GRAD;
  // Azimuth 0 points to +x and 90 degrees to +z; for example, elevation 0 and azimuth 90 give
  // (0,0,1).
  return normalize_or({std::cos(az) * std::cos(el), std::sin(el), std::sin(az) * std::cos(el)}, {0, 1, 0});
}

Mat4 sun_shadow_matrix(Vec3 sonne, Vec3 mitte, float halbe_groesse) {
  const float r = halbe_groesse;
  // The eye sits 2r + 40 m from the focus; a half size of 14 gives 68 m.
  const float e = 2 * r + 40;
  // A near-vertical sun would be parallel to the usual up vector, so +x is used as up instead.
  const Vec3 oben = std::abs(sonne.y) > 0.98f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Mat4 blick = look_at(mitte + e * sonne, mitte, oben);
  Mat4 ortho{};
  ortho[0] = 1 / r;
  ortho[5] = 1 / r;
  // For view z from -0.5 to -2e, depth runs from 1 down to 0: reversed depth.
  ortho[10] = 1 / (2 * e - 0.5f);
  ortho[14] = 2 * e / (2 * e - 0.5f);
  ortho[15] = 1;
  return mat4_mul(ortho, blick);
}

Welt make_world_uniform(const Aufnahme& a) {
  const Wetter& w = a.wetter;
  Welt welt{};
  welt.sicht_proj = camera_matrices(a.kamera);
  welt.vorher = camera_matrices(a.kamera_vorher);
  welt.sicht = look_at(a.kamera.auge, a.kamera.blickpunkt, {0, 1, 0});
  const Vec3 sonne = sun_direction(w.sonne_hoehe, w.sonne_richtung);
  welt.schatten = sun_shadow_matrix(sonne, a.schatten_mitte, a.schatten_halbe_groesse);
  welt.inv_sicht_proj = inverse_or_identity(welt.sicht_proj);
  welt.kamera = {a.kamera.auge.x, a.kamera.auge.y, a.kamera.auge.z, a.zeit};
  welt.sonne = {sonne.x, sonne.y, sonne.z, w.sonne_staerke};
  welt.sonnen_farbe = vec4(w.sonnen_farbe, SONNENSCHEIBE_COS);
  welt.himmel_oben = vec4(w.himmel_oben, w.wolken);
  welt.himmel_horizont = vec4(w.himmel_horizont, 1.0f);
  welt.boden = vec4(w.boden, w.sterne);
  welt.nebel = vec4(w.nebel_farbe, w.nebel_dichte);
  // The frame size followed by its reciprocals.
  welt.bild = {BILD_BREITE, BILD_HOEHE, 1 / BILD_BREITE, 1 / BILD_HOEHE};
  welt.szene = a.szene;
  // The lamp count travels as a float in szene2.w.
  welt.szene2 = {a.szene2[0], a.szene2[1], a.szene2[2], static_cast<float>(a.lampen.size())};
  welt.gummi = a.gummi;
  // Only the lamps added are copied; the remaining slots stay zero from Welt{}.
  std::copy(a.lampen.begin(), a.lampen.end(), welt.lampen.begin());
  return welt;
}

}  // namespace quorvalen
