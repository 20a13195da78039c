/*
 * Computes a figure's joint positions from its pose angles by plain forward kinematics. When
 * `haende` is 1, both arms are then redone as two-bone reaches towards their targets.
 * `figure_skeleton` derives lower- and upper-body axes from `richtung` and `richtung + drehung`,
 * hangs torso, legs and arms off the pelvis, and stores the shoulders and upper-body axes in the
 * `Gerippe`. `reach` reads those stored values, so it can only run after the forward pass has
 * filled them.
 */
#include "szenen/buehne/gerippe.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

constexpr Vec3 OBEN{0, 1, 0};
constexpr float OBERARM = 0.29f;
constexpr float UNTERARM = 0.28f;

// Two-bone reach from the shoulder towards a target; the elbow bends towards the pole.
void reach(Gerippe& g, int seite, float sigma, Vec3 ziel, float s) {
  const Vec3 schulter = g.schultern[seite];
  // The distance to the target is clamped between 0.05 and just under the full arm length (0.569
  // at size 1). This keeps the square root below real and the arm never fully straight.
  const float grenze = (OBERARM + UNTERARM) * s - 0.001f;
  const float d = length(ziel - schulter);
  const Vec3 u = d > 1e-5f ? (1.0f / d) * (ziel - schulter) : Vec3{0, -1, 0};
  const float r = std::clamp(d, 0.05f, grenze);
  g.haende[seite] = schulter + r * u;
  // This is the law of cosines. `entlang` is the elbow's distance along the reach line, `hoehe`
  // its distance off it. At size 1 with r = 0.4: entlang = (0.16 + 0.0057) / 0.8 ≈ 0.207 and hoehe
  // = √(0.0841 − 0.0429) ≈ 0.203.
  const float entlang = (r * r + (OBERARM * OBERARM - UNTERARM * UNTERARM) * s * s) / (2 * r);
  const float hoehe = std::sqrt(std::max(OBERARM * OBERARM * s * s - entlang * entlang, 0.0f));
  // The pole points outward on the arm's own side, slightly back and mostly down. Only its part
  // across the reach line decides the bend.
  const Vec3 pol = sigma * 0.8f * g.oben_seite - 0.2f * g.oben_vorn - 0.6f * OBEN;
  Vec3 v = pol - dot(u, pol) * u;
  // The negated test also catches NaN. If the pole lies along the reach line, straight down (minus
  // its along-line part) is used instead.
  if (!(length(v) > 1e-4f)) {
    const Vec3 q{0, -1, 0};
    v = q - dot(u, q) * u;
  }
  const Vec3 beuge = normalize_or(v, {0, 0, 0});
  g.ellbogen[seite] = schulter + entlang * u + hoehe * beuge;
}

}  // namespace

Gerippe figure_skeleton(const Figur& figur, const FigurPose& p) {
  const float s = figur.groesse;
  const float h = figur.richtung, w = figur.richtung + figur.drehung;
  const Vec3 vorn_unten{std::sin(h), 0, std::cos(h)};
  const Vec3 seite_unten{std::cos(h), 0, -std::sin(h)};
  const Vec3 vorn_oben{std::sin(w), 0, std::cos(w)};
  const Vec3 seite_oben{std::cos(w), 0, -std::sin(w)};

  Gerippe g{};
  // The pelvis sits p[0] × size above the ground point.
  g.becken = figur.ort + Vec3{0, p[0] * s, 0};
  // The lean p[1] tips the torso towards the upper body's forward axis, with 0 being upright. The
  // neck and head lie 0.55 and 0.72 sizes along it.
  const Vec3 rumpf = std::sin(p[1]) * vorn_oben + std::cos(p[1]) * OBEN;
  g.hals = g.becken + 0.55f * s * rumpf;
  g.kopf = g.becken + 0.72f * s * rumpf;
  g.oben_vorn = vorn_oben;
  g.oben_seite = seite_oben;
  g.rumpf_oben = rumpf;
  g.unten_vorn = vorn_unten;

  // Side +1 (stored at index 1) reads the even pose entries and side −1 the odd ones. For example,
  // the thigh swing of side −1 is p[3].
  for (int seite = 1; seite >= 0; --seite) {
    const float sigma = seite == 1 ? 1.0f : -1.0f;
    const int k = seite == 1 ? 0 : 1;  // pose index offset: even for side +1
    const float schenkel = p[2 + k], knie = p[4 + k], schwung = p[6 + k], heben = p[8 + k], beuge = p[10 + k];
    g.hueften[seite] = g.becken + s * (sigma * 0.1f * seite_unten - 0.04f * OBEN);
    // A thigh angle of 0 hangs the knee straight down, and positive values swing it forward. The
    // shin's angle is the thigh angle minus the knee bend.
    g.knie[seite] = g.hueften[seite] + 0.45f * s * (std::sin(schenkel) * vorn_unten - std::cos(schenkel) * OBEN);
    const float a = schenkel - knie;
    g.knoechel[seite] = g.knie[seite] + 0.45f * s * (std::sin(a) * vorn_unten - std::cos(a) * OBEN);
    // The foot and shin directions are perpendicular unit vectors. At a = 0 the foot points
    // forward and the shin straight up.
    g.fuss_richtung[seite] = std::cos(a) * vorn_unten + std::sin(a) * OBEN;
    g.schienbein_richtung[seite] = -std::sin(a) * vorn_unten + std::cos(a) * OBEN;
    g.schultern[seite] = g.hals + s * (sigma * 0.19f * seite_oben - 0.05f * OBEN);
    // `heben` swings the arm out to its side, and `schwung` swings it forward in the remaining
    // plane. With all angles at zero the arm hangs down, and the forearm adds the elbow bend to
    // the swing.
    const Vec3 d1 = sigma * std::sin(heben) * seite_oben + std::cos(heben) * std::sin(schwung) * vorn_oben -
                    std::cos(heben) * std::cos(schwung) * OBEN;
    g.ellbogen[seite] = g.schultern[seite] + OBERARM * s * d1;
    const Vec3 d2 = sigma * std::sin(heben) * seite_oben + std::cos(heben) * std::sin(schwung + beuge) * vorn_oben -
                    std::cos(heben) * std::cos(schwung + beuge) * OBEN;
    g.haende[seite] = g.ellbogen[seite] + UNTERARM * s * d2;
  }
  // `reach` replaces both hands and elbows. Index 0 is side −1, so it gets sigma −1 and
  // `ziel_minus`.
  if (figur.haende == 1) {
    reach(g, 0, -1, figur.ziel_minus, s);
    reach(g, 1, 1, figur.ziel_plus, s);
  }
  return g;
}

}  // namespace quorvalen
