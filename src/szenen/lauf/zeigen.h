// Showing a scene in the window without measuring it: the physics scenes while their physics
// thread computes ahead, and a GPU scene that cannot be measured on the card.
#pragma once

#include <cstdint>
#include <string>

#include "szenen/anzeige/anzeiger.h"
#include "szenen/ergebnis/fortschritt.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/szene.h"

namespace quorvalen {

struct ZeigeErgebnis {
  enum Art : uint8_t { Fertig = 0, Gekuerzt = 1, Fehler = 2 };
  uint64_t frames = 0;
  double run_s = 0;   // the display loop
  double lead_s = 0;  // waited before it
  double held_s = 0;  // scene time the wanted display time was ahead of the physics
  Art art = Fertig;
  std::string fehler;  // with Fehler
};

// The longest a show lasts: 60 s. For tests only, QUORVALEN_TEST_ZEIGEDAUER_MS=<n> (1 to 60000)
// makes it n ms, so that window tests on the software device, where the physics scenes run into
// the limit, need not wait for it; any other value is ignored.
double longest_show_s();

// Plays the scene in the window over its duration, never ahead of its physics, for at most
// longest_show_s(); the heartbeat "scene {} playback" runs meanwhile. The lead time is capped
// at 30 s. The frame rate goes to the melder.
ZeigeErgebnis show_physics_scene(const SzenenGeraet& geraet, Buehne& buehne, Szene& scene, Anzeiger& anzeiger,
                                 double lead_s, SzenenMelder& melder);

}  // namespace quorvalen
