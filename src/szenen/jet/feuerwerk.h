// The fireworks and the jet as the effects' shaders see them: one uniform the processor builds
// anew every frame from the scene time alone (nozzle, afterburner, the jet's smoke trail and
// sixteen burst slots that relight every 2.6 s until 5.2 s and then stay as they are).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

inline constexpr std::size_t PLAETZE = 16;          // burst slots
inline constexpr std::size_t SPURPUNKTE = 49;       // points of the smoke trail
inline constexpr std::uint32_t SPURPROBEN = 48;     // trail samples of a spark
inline constexpr float AUSBRUCH_LEBEN = 2.6f;       // a slot relights after this many seconds
inline constexpr float LETZTE_ZUENDUNG_BIS = 5.2f;  // no slot relights after this time

struct Ausbruch {
  Vec4f mitte;  // centre, ignition time
  Vec4f farbe;  // rgb, kind (0 ball, 1 willow)
};
static_assert(sizeof(Ausbruch) == 32);

struct Feuerwerk {
  Vec4f zeit;                          // t, steps, sparks, trail samples
  Vec4f jet;                           // nozzle point, afterburner
  Vec4f jet_vor;                       // flight direction
  std::array<Vec4f, SPURPUNKTE> spur;  // oldest first; w the time the nozzles were there
  std::array<Ausbruch, PLAETZE> ausbruch;
  Vec4f bild;
  std::array<std::uint32_t, 4> zahlen;  // sparks, trail samples, slots, steps
};
static_assert(sizeof(Feuerwerk) == 1376);

// The generation a slot is in at time t; the time is held at 5.2 s.
std::int32_t burst_generation(std::size_t slot, float t);

std::array<Ausbruch, PLAETZE> burst_slots(float t);

// The last 9 s of the nozzle point's path, points closer together near the jet.
std::array<Vec4f, SPURPUNKTE> smoke_trail(float t);

// Brightness of a burst as a lamp, `alter` seconds after its ignition; 0 before it.
float burst_lamp_brightness(float alter);

Feuerwerk make_fireworks(float t, std::uint32_t schritte, std::uint32_t funken);

}  // namespace quorvalen
