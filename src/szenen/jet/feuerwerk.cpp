/*
 * Builds the fireworks uniform from the scene time. It holds sixteen burst slots, a smoke trail
 * sampled backwards along the jet's path, and the nozzle and afterburner values. Each slot
 * relights on its own staggered period until time is held at the last ignition limit. A slot's
 * generation seeds its centre and colour through streu, so the slot keeps one burst for a whole
 * lifetime and the same time always gives the same uniform.
 */
#include "szenen/jet/feuerwerk.h"

#include <algorithm>
#include <cmath>

#include "szenen/buehne/stage_bilder.h"
#include "szenen/jet/flug.h"

namespace quorvalen {
namespace {

constexpr Vec4f WEIDE{1.0f, 0.62f, 0.22f, 1.0f};  // golden willow

constexpr std::array<Vec4f, 8> KUGELFARBEN{{
    {1.0f, 0.12f, 0.08f, 0},  // red
    {0.15f, 1.0f, 0.25f, 0},  // green
    {0.2f, 0.35f, 1.0f, 0},   // blue
    {0.75f, 0.25f, 1.0f, 0},  // violet
    {1.0f, 0.7f, 0.25f, 0},   // gold
    {0.95f, 0.95f, 1.0f, 0},  // white
    {1.0f, 0.35f, 0.05f, 0},  // orange
    {0.1f, 0.75f, 1.0f, 0},   // cyan
}};

// The sixteen slots spread over one lifetime before time 0, so the sky is busy from the start.
float stagger(std::size_t slot) {
  const auto k = static_cast<std::uint32_t>(slot);
  // Slot 0 starts a full lifetime before 0 and slot 15 one sixteenth before. For example, slot 8
  // starts at -1.3 s plus 0.15 times its streu value.
  return (static_cast<float>(k) / 16.0f - 1.0f) * AUSBRUCH_LEBEN + 0.15f * streu(7 + 31 * k);
}

std::int32_t saturating_i32(float v) {
  // Guards the float-to-int cast, which is undefined for NaN or out-of-range values.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t burst_generation(std::size_t slot, float t) {
  // A NaN time stays NaN and ends as generation 0 in saturating_i32.
  const float gehalten = std::isnan(t) ? t : std::min(t, LETZTE_ZUENDUNG_BIS);
  return saturating_i32(std::floor((gehalten - stagger(slot)) / AUSBRUCH_LEBEN));
}

std::array<Ausbruch, PLAETZE> burst_slots(float t) {
  std::array<Ausbruch, PLAETZE> slots{};
  for (std::size_t k = 0; k < PLAETZE; ++k) {
    const std::int32_t g = burst_generation(k, t);
    const float zuendung = stagger(k) + AUSBRUCH_LEBEN * static_cast<float>(g);
    // Unsigned wraparound is defined, so any generation gives a seed. For example, generation -1
    // contributes 104729 times 99.
    const std::uint32_t s = 7919u * static_cast<std::uint32_t>(k) + 104729u * (static_cast<std::uint32_t>(g) + 100u);
    const Vec3 mitte{270.0f * streu(s) - 135.0f, 42.0f * streu(s + 2) + 34.0f, 50.0f * streu(s + 1) - 112.0f};
    // The finale is mostly golden willows.
    const bool weide = streu(s + 3) < (zuendung > 3.4f ? 0.75f : 0.25f);
    // The % 8 keeps the index within the eight colours.
    const Vec4f farbe = weide ? WEIDE : KUGELFARBEN[static_cast<std::size_t>(std::floor(8.0f * streu(s + 4))) % 8];
    slots[k] = {{mitte.x, mitte.y, mitte.z, zuendung}, farbe};
  }
  return slots;
}

std::array<Vec4f, SPURPUNKTE> smoke_trail(float t) {
  std::array<Vec4f, SPURPUNKTE> spur{};
  for (std::size_t i = 0; i < SPURPUNKTE; ++i) {
    const float q = 1.0f - static_cast<float>(i) / 48.0f;
    // q runs from 1 to 0, so the offset 9 q^1.5 goes from 9 s back to 0, with samples denser near
    // the present. For example, i 47 gives q of about 0.021 and an offset of about 0.027 s.
    const float ti = t - 9.0f * q * std::sqrt(q);
    const JetLage lage = jet_pose(ti);
    // Only x and y follow the nozzle; z stays fixed at the flight plane's depth.
    spur[i] = {lage.ort.x - JET_DUESE_HINTEN * lage.vor.x, lage.ort.y - JET_DUESE_HINTEN * lage.vor.y, -42.0f, ti};
  }
  return spur;
}

float burst_lamp_brightness(float alter) {
  if (!(alter >= 0)) return 0;
  return 6.0f * std::exp(-9.0f * alter) + 1.2f * std::exp(-alter / 0.8f);
}

Feuerwerk make_fireworks(float t, std::uint32_t schritte, std::uint32_t funken) {
  const JetLage lage = jet_pose(t);
  const Vec3 duese = nozzle_point(lage);
  Feuerwerk fw{};
  fw.zeit = {t, static_cast<float>(schritte), static_cast<float>(funken), static_cast<float>(SPURPROBEN)};
  fw.jet = {duese.x, duese.y, duese.z, afterburner_strength(t)};
  fw.jet_vor = {lage.vor.x, lage.vor.y, lage.vor.z, 0};
  fw.spur = smoke_trail(t);
  fw.ausbruch = burst_slots(t);
  fw.bild = {BILD_BREITE, BILD_HOEHE, 1 / BILD_BREITE, 1 / BILD_HOEHE};
  fw.zahlen = {funken, SPURPROBEN, static_cast<std::uint32_t>(PLAETZE), schritte};
  return fw;
}

}  // namespace quorvalen
