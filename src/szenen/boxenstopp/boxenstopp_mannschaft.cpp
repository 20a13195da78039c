#include "szenen/boxenstopp/boxenstopp_mannschaft.h"

#include <algorithm>
#include <cmath>

#include "szenen/boxenstopp/boxenstopp_geraet.h"
#include "szenen/boxenstopp/boxenstopp_posen.h"
#include "szenen/figuren/haltung.h"

namespace quorvalen {
namespace {

constexpr float PI = 3.1415927f;
constexpr Vec3 OBEN{0, 1, 0};

Vec3 mix(Vec3 a, Vec3 b, float s) { return a + s * (b - a); }

float wrap_angle(float w) {
  while (w > PI) w -= 2 * PI;
  while (w <= -PI) w += 2 * PI;
  return w;
}

// The side axis of a figure with heading beta.
Vec3 side_axis(float beta) { return {std::cos(beta), 0, -std::sin(beta)}; }

// The two hands' points and how much the hand targets, the gun on the nut (D) and the gun
// hanging while the hands hold a wheel (G) count.
struct Phase {
  float menge = 0;    // how far he leans into the work
  float drehung = 0;  // upper-body turn
  float gewicht = 0;  // of the hand targets
  Vec3 ziel_a, ziel_b;
  bool ziele = false;  // false: the hands stay where they are
  float mutter = 0;    // D
  float haengen = 0;   // G
};

struct Radgriff {
  Vec3 a, b;
};

class Radmann {
 public:
  Radmann(const Fahrt& fahrt, const WagenZustand& zustand, std::size_t i, float t)
      : i_(i), t_(t), m_(t - wheel_change_start(i)), wechsel_(pit_wheel_change(fahrt, zustand, i, t)) {
    const Vec3 p = pit_stop_part_transform(fahrt, i);
    gerade_ = i % 2 == 0;
    theta_ = gerade_ ? 0.0f : PI;
    sigma_ = gerade_ ? -1.0f : 1.0f;
    ort_ = {p.x + 0.12f * std::cos(theta_), 0, p.z + (gerade_ ? -0.95f : 0.95f)};
    mitte_ = zustand.raeder[i].mitte;
    e_ = fahrt.aussen[i];
    // The spots beside the car where the old wheel is laid and the new one waits.
    const float ct = std::cos(theta_), st = std::sin(theta_);
    const float aussen = gerade_ ? -0.66f : 0.66f;
    u_alt_ = turn_towards({p.x - 0.56f * ct, 0, p.z + aussen + 0.56f * st});
    u_neu_ = turn_towards({p.x + 0.62f * ct, 0, p.z + aussen - 0.62f * st});
  }

  void pose(Figur& figur, Mat4& schrauber) const {
    const Phase ph = phase();
    Figur f;
    f.aktion = {handlung::KNIEN, ph.menge, 0};
    f.ort = ort_;
    f.richtung = theta_;
    f.drehung = ph.drehung;
    const Gerippe frei = skeleton_of(f);
    const float weg = std::max(1 - ramp(m_, -0.9f, 0.45f), ramp(m_, 3.8f, 0.6f));  // hands at rest
    const Vec3 ruhe_a{ort_.x + 0.24f * (std::sin(theta_) - std::cos(theta_)), 0.56f,
                      ort_.z + 0.24f * (std::cos(theta_) + std::sin(theta_))};
    const Vec3 ruhe_b = frei.knie[1] + Vec3{0, 0.09f, 0};
    const Vec3 ha = mix(frei.haende[0], ruhe_a, weg), hb = mix(frei.haende[1], ruhe_b, weg);
    f.haende = 1;
    f.ziel_minus = ph.ziele ? mix(ha, ph.ziel_a, ph.gewicht) : ha;
    f.ziel_plus = ph.ziele ? mix(hb, ph.ziel_b, ph.gewicht) : hb;
    figur = f;

    // The gun: held forward and down, hanging at rest, hanging back while the hands hold a
    // wheel, and along the axle into the nut.
    const float beta = theta_ + ph.drehung;
    const float sb = std::sin(beta), cb = std::cos(beta);
    const Vec3 vor{0.6f * sb, -0.8f, 0.6f * cb};
    const Vec3 d0 = mix(vor, {0.15f * sb, -1.0f, 0.15f * cb}, weg);
    const Vec3 d1 = mix(d0, {-0.25f * sb, -0.97f, -0.25f * cb}, ph.haengen);
    const Vec3 d2 = normalize_or(d1, OBEN);
    const float dm = ph.mutter;
    const Vec3 d3{(1 - dm) * d2.x, (1 - dm) * d2.y, d2.z + (-sigma_ - d2.z) * dm};
    schrauber = placement_from_direction(skeleton_of(f).haende[0], normalize_or(d3, OBEN), OBEN);
  }

 private:
  float turn_towards(Vec3 stelle) const {
    const float kurs = std::atan2(stelle.x - ort_.x, stelle.z - ort_.z);
    return std::clamp(0.85f * wrap_angle(kurs - theta_), -1.15f, 1.15f);
  }

  // Where his hands take a wheel: near its outer face, either side of its centre.
  Radgriff wheel_grips(const LoserRad& rad, float drehung) const {
    const Vec3 w = rad.ab ? Vec3{rad.lage[12], rad.lage[13], rad.lage[14]} : mitte_;
    const Vec3 achse = rad.ab ? Vec3{rad.lage[0], rad.lage[1], rad.lage[2]} : Vec3{0, 0, -1};
    const Vec3 aussen = (0.85f * e_) * (gerade_ ? achse : -achse);
    const Vec3 q = 0.23f * side_axis(theta_ + drehung);
    return {w + aussen - q, w + aussen + q};
  }

  Phase phase() const {
    const float a0 = 0.45f + 0.04f * std::sin(1.7f * static_cast<float>(i_) + 1.3f * t_);
    const Vec3 ga{mitte_.x, mitte_.y - 0.075f, mitte_.z + sigma_ * (e_ + 0.31f)};
    const Vec3 gb{mitte_.x, mitte_.y + 0.055f, mitte_.z + sigma_ * (e_ + 0.15f)};
    const float m = m_;
    Phase p;
    if (m < -0.4f) {
      p.menge = a0;
      return p;
    }
    p.ziele = true;
    if (m < 0) {
      p.menge = a0 + (1.45f - a0) * ramp(m, -0.4f, 0.25f);
      p.gewicht = p.mutter = ramp(m, -0.4f, 0.4f);
      p.ziel_a = ga;
      p.ziel_b = gb;
      return p;
    }
    p.gewicht = 1;
    if (m < 0.5f) {  // loosening
      p.menge = 1.45f;
      p.ziel_a = ga;
      p.ziel_b = gb;
      p.mutter = 1;
    } else if (m < 0.85f) {  // pulling the old wheel off
      const float s = ramp(m, 0.5f, 0.15f);
      const Radgriff alt = wheel_grips(wechsel_.alt, 0);
      p.menge = 1.45f + 0.1f * s;
      p.ziel_a = mix(ga, alt.a, s);
      p.ziel_b = mix(gb, alt.b, s);
      p.mutter = 1 - s;
      p.haengen = s;
    } else if (m < 1.55f) {  // carrying it to its spot
      const float s = ramp(m, 0.85f, 0.6f);
      p.menge = 1.55f + 0.2f * s;
      p.drehung = s * u_alt_;
      const Radgriff alt = wheel_grips(wechsel_.alt, p.drehung);
      p.ziel_a = alt.a;
      p.ziel_b = alt.b;
      p.haengen = 1;
    } else if (m < 1.95f) {  // over to the new wheel
      const float s = ramp(m, 1.55f, 0.4f);
      p.menge = 1.75f;
      p.drehung = u_alt_ + (u_neu_ - u_alt_) * s;
      const Radgriff alt = wheel_grips(wechsel_.alt, p.drehung), neu = wheel_grips(wechsel_.neu, p.drehung);
      const Vec3 hoch{0, 0.15f * std::sin(PI * s), 0};
      p.ziel_a = mix(alt.a, neu.a, s) + hoch;
      p.ziel_b = mix(alt.b, neu.b, s) + hoch;
      p.haengen = 1;
    } else if (m < 3.05f) {  // bringing it and pushing it on
      p.menge = 1.75f;
      p.drehung = m < 2.75f ? u_neu_ * (1 - ramp(m, 1.95f, 0.7f)) : 0.0f;
      const Radgriff neu = wheel_grips(wechsel_.neu, p.drehung);
      p.ziel_a = neu.a;
      p.ziel_b = neu.b;
      p.haengen = 1;
    } else if (m < 3.55f) {  // tightening
      const float s = ramp(m, 3.05f, 0.15f);
      const Radgriff neu = wheel_grips(wechsel_.neu, 0);
      p.menge = 1.75f - 0.3f * s;
      p.ziel_a = mix(neu.a, ga, s);
      p.ziel_b = mix(neu.b, gb, s);
      p.mutter = s;
      p.haengen = 1 - s;
    } else {
      p.menge = 1.45f + (a0 - 1.45f) * ramp(m, 3.65f, 0.5f);
      p.gewicht = p.mutter = 1 - ramp(m, 3.55f, 0.35f);
      p.ziel_a = ga;
      p.ziel_b = gb;
    }
    return p;
  }

  std::size_t i_;
  float t_, m_;
  RadWechsel wechsel_;
  bool gerade_ = true;  // on the car's +x side
  float theta_ = 0, sigma_ = -1;
  Vec3 ort_, mitte_;
  float e_ = 0;  // pivot to the tyre's outer face
  float u_alt_ = 0, u_neu_ = 0;
};

void fuel_man(BoxenPosen& posen, float t) {
  const float k = ramp(t, 4.1f, 0.6f) * (1 - ramp(t, 9.2f, 0.6f));
  const Vec3 f = TANKKOPF_RICHTUNG;
  const Vec3 n{23.91f - 0.11f * k, 0.98f - 0.03f * k + 0.06f * std::sin(PI * k), 17.82f - 0.22f * k};
  posen.tankkopf = placement_from_direction(n, f, OBEN);
  posen.tanken = k > 0.5f;
  Figur& m = posen.figuren[4];
  m.aktion = {handlung::VORBEUGEN, 0.15f + 0.5f * k + 0.03f * std::sin(1.1f * t + 0.4f), 0};
  m.ort = {23.95f, 0, 18.22f};
  m.richtung = PI;
  m.haende = 1;
  m.ziel_minus = n - 0.24f * f + Vec3{0, 0.09f, 0};
  m.ziel_plus = n - 0.13f * f - Vec3{0, 0.055f, 0};
}

// An orthonormal frame at `ort` whose y axis is `y`.
Mat4 frame_along_y(Vec3 ort, Vec3 y) {
  Vec3 x = cross(y, Vec3{0, 0, 1});
  if (length(x) < 1e-4f) x = cross(y, Vec3{1, 0, 0});
  x = normalize_or(x, {1, 0, 0});
  const Vec3 z = cross(x, y);
  return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, ort.x, ort.y, ort.z, 1};
}

void lollipop_man(BoxenPosen& posen, float t) {
  const float heben = ramp(t, 10.2f, 0.35f);  // the sign goes up: the car may leave
  const float senken = ramp(t, 12.6f, 0.7f);  // he brings the pole upright
  Vec3 fuss{27.1463f, 1.06f + 0.008f * std::sin(1.3f * t), 18.0018f};
  fuss = mix(fuss, {27.1284f, 1.2f, 18.0572f}, heben);
  fuss = mix(fuss, {27.1307f, 0.98f, 18.067f}, senken);
  Vec3 d = normalize_or(Vec3{26.62f, 1.12f, 16.4f} - fuss, OBEN);  // the sign before the car's nose
  d = normalize_or(mix(d, {-0.04864416f, 0.9766445f, -0.2092829f}, heben), OBEN);
  d = normalize_or(mix(d, OBEN, senken), OBEN);
  posen.stange = frame_along_y(fuss, d);
  posen.schild = placement_from_direction(fuss + 1.72f * d, {-1, 0, 0}, OBEN);
  Figur& m = posen.figuren[5];
  m.aktion = {handlung::STEHEN, 0, 0};
  m.ort = {27.05f, 0, 18.25f};
  m.richtung = -2.9132152f;
  m.drehung = -0.35f + 0.15f * heben;
  m.haende = 1;
  m.ziel_minus = fuss;
  m.ziel_plus = fuss + 0.16f * d;
}

}  // namespace

BoxenPosen pit_stop_poses(const Fahrt& fahrt, float t) {
  BoxenPosen posen;
  const WagenZustand zustand = pit_car_state(fahrt, t);
  for (std::size_t i = 0; i < RAEDER; ++i) Radmann(fahrt, zustand, i, t).pose(posen.figuren[i], posen.schrauber[i]);
  fuel_man(posen, t);
  lollipop_man(posen, t);
  Figur& fahrer = posen.figuren[6];
  fahrer.aktion = {handlung::SITZEN, 0, 0};
  fahrer.ort = transform_point(zustand.aufbau, {0.36f, 0.13f, -0.1f});
  fahrer.richtung = PI / 2;
  return posen;
}

}  // namespace quorvalen
