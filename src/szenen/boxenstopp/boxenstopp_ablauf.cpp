/*
 * Turns the pit-stop drive into state for any time t: the car now and one frame earlier, which
 * wheels lie loose and where, camera and light settings, rubber strips on the floor, and lamps.
 * The constructor builds the drive from the car model, keeps the outer rear lights and samples
 * each wheel's stop angle at 4.5 s. Every later call is const, so times can be asked for in any
 * order.
 */
#include "szenen/boxenstopp/boxenstopp_ablauf.h"

#include <algorithm>
#include <cmath>

#include "szenen/boxenstopp/boxenstopp_posen.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

// clang-format off
constexpr Wetter BOXENLICHT{27, -120, 3.3f, {1.0f, 0.9f, 0.76f}, {0.18f, 0.34f, 0.74f}, {0.66f, 0.70f, 0.78f},
                            {0.16f, 0.17f, 0.12f}, {0.60f, 0.64f, 0.72f}, 0.0005f, 0.40f, 0, 0.66f};
// clang-format on

std::vector<Vec3> outer_rear_lights(const WagenModell& wagen) {
  // Keeps anchors of art 1 that lie more than 0.5 from the centre line on either side.
  std::vector<Vec3> lichter;
  for (const WagenAnker& anker : wagen.anker)
    if (anker.art == 1 && std::abs(anker.ort.x) > 0.5f) lichter.push_back(anker.ort);
  return lichter;
}

// The wheel at its own placement, turned by the angle at which it stopped.
Mat4 lying_wheel(const LoserRad& rad, float halt) { return mat4_mul(rad.lage, rotation_x(halt)); }

}  // namespace

BoxenstoppAblauf::BoxenstoppAblauf(const WagenModell& wagen)
    : fahrt_(build_pit_drive(wagen)),
      hecklichter_(outer_rear_lights(wagen)),
      halt_(sample_keyframes(fahrt_.zeilen, 4.5f).raeder) {}

// For each wheel, while the new wheel's `ab` is set, the hub shows the old wheel's own placement
// once that one is off (none otherwise), and the new wheel lies loose with neu true. Otherwise the
// hub shows the new wheel, and the old wheel lies loose only while it is off.
BoxenWagen BoxenstoppAblauf::car(float t) const {
  const float t0 = t - VORIGES_BILD;
  BoxenWagen w{pit_car_state(fahrt_, t), pit_car_state(fahrt_, t0), {}};
  for (std::uint32_t j = 0; j < RAEDER; ++j) {
    const RadWechsel jetzt = pit_wheel_change(fahrt_, w.jetzt, j, t);
    const RadWechsel vorher = pit_wheel_change(fahrt_, w.vorher, j, t0);
    // A wheel that was not yet off 1/60 s ago had no placement of its own: it did not move.
    const auto previous = [&](const LoserRad& v, const LoserRad& n) { return lying_wheel(v.ab ? v : n, halt_[j]); };
    if (jetzt.neu.ab) {
      // The old wheel is still on the hub or follows its own placement as it comes off.
      w.jetzt.raeder[j].lage = jetzt.alt.ab ? std::optional(jetzt.alt.lage) : std::nullopt;
      w.vorher.raeder[j].lage = vorher.alt.ab ? std::optional(vorher.alt.lage) : std::nullopt;
      w.jetzt.raeder[j].neu = w.vorher.raeder[j].neu = false;
      w.lose.push_back({j, lying_wheel(jetzt.neu, halt_[j]), previous(vorher.neu, jetzt.neu), fahrt_.platten[j], true});
    } else {
      w.jetzt.raeder[j].neu = w.vorher.raeder[j].neu = true;
      if (jetzt.alt.ab)
        w.lose.push_back(
            {j, lying_wheel(jetzt.alt, halt_[j]), previous(vorher.alt, jetzt.alt), fahrt_.platten[j], false});
    }
  }
  return w;
}

Aufnahme BoxenstoppAblauf::frame_settings(float t, const WagenZustand& wagen, float fluss) const {
  // Uses one fixed light setting for the whole scene and follows the camera path through
  // pit_camera at each requested time.
  Aufnahme a = camera_frame(BOXENLICHT, t, [this](float u) { return pit_camera(fahrt_, u); });
  a.lampen = pit_lamps(hecklichter_, wagen);
  a.szene = {0, 0, fluss, 0};
  a.szene2 = {1.0f, 0, 0};  // the garage lamps glow at full strength
  a.gummi = pit_rubber_strips(fahrt_, t);
  // The shadow map covers a fixed square of the box, so shadows do not shift as the camera moves.
  a.schatten_mitte = {24.0f, 0.0f, 19.6f};
  a.schatten_halbe_groesse = 13;
  return a;
}

// The tyre vector marks a new wheel with 1 and no flat depth; an old wheel gets its flat-spot
// depth. Slots beyond lose.size() stay zeroed, and the caller uploads only the filled ones.
std::array<Teil, RAEDER> loose_wheel_parts(const LoseRaeder& lose, const std::array<float, RAEDER>& radradien) {
  std::array<Teil, RAEDER> teile{};
  for (std::size_t i = 0; i < lose.size(); ++i) {
    const LosesRad& r = lose[i];
    const Vec4f reifen = r.neu ? Vec4f{1, 0, r.flach.winkel, 0} : Vec4f{0, r.flach.tiefe, r.flach.winkel, 0};
    teile[i] = Teil{r.modell, r.vorher, {0, 0, radradien[r.ecke], 0}, reifen};
  }
  return teile;
}

std::array<Spur, SPUREN> pit_rubber_strips(const Fahrt& fahrt, float t) {
  std::array<Spur, SPUREN> spuren{};
  std::size_t n = 0;
  // Clamping t to T_HALT stops the braking strips from growing once the car has stopped.
  const float s = sample_keyframes(fahrt.zeilen, std::min(t, T_HALT)).weg;
  const auto braking = [&](std::size_t i, float sperre) {
    const Vec3 p = fahrt.radmitten[i];
    spuren[n++] = Spur{{p.z + sperre, s + p.z + 0.06f, BOX_Z - p.x, 0.45f * fahrt.breiten[i]}, {0.72f, 0.9f, 0.12f, 0}};
  };
  if (t > T_VORNE) {
    braking(0, 17.5f);
    braking(1, 17.5f);
  }
  if (t > T_HINTEN) {
    braking(2, 21.0f);
    braking(3, 21.0f);
  }
  // After T_ABFAHRT the rear wheels lay a second pair of strips, each ending at most 38 past its
  // wheel's z. With all three stages there are six strips, written in order through n.
  if (t > T_ABFAHRT) {
    const float s2 = sample_keyframes(fahrt.zeilen, t).weg;
    for (std::size_t i = 2; i < RAEDER; ++i) {
      const Vec3 p = fahrt.radmitten[i];
      spuren[n++] = Spur{{p.z + 23.9f, std::min(s2 + p.z, p.z + 38.0f) + 0.06f, BOX_Z - p.x, 0.47f * fahrt.breiten[i]},
                         {0.95f, 0.05f, 0.08f, 3.2f}};
    }
  }
  return spuren;
}

// Two fixed overhead lamps are always present. Rear-light lamps are added only while lichter[3] is
// above 0; they follow the body matrix and scale with that value.
Lampenliste pit_lamps(const std::vector<Vec3>& hecklichter, const WagenZustand& wagen) {
  Lampenliste lampen;
  for (const float x : {21.0f, 27.0f})
    lampen.push_back(Lampe{{x, 4.5f, 30.0f, 14.0f}, {3.0f, 2.85f, 2.55f, -2.0f}, {0, -1, 0, 0.1f}});
  const float b = wagen.lichter[3];
  if (b > 0) {
    for (const Vec3& licht : hecklichter) {
      const Vec3 p = transform_point(wagen.aufbau, licht);
      lampen.push_back(Lampe{
          {p.x, p.y, p.z, 4.0f}, {1.1f * 0.45f * b, 0.03f * 0.45f * b, 0.01f * 0.45f * b, -2.0f}, {0, -1, 0, 0.1f}});
    }
  }
  return lampen;
}

}  // namespace quorvalen
