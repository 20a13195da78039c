// What the physics measurement steps, made from the world every scene shares: the gravel bed
// of the track's trap with the car's wheels, and the champagne of the podium with the parked
// car's body.
#pragma once

#include "plattform/ergebnis.h"
#include "szenen/physik/fluessig.h"
#include "szenen/physik/kies.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

// The track's trap and run-off fields in the order the gravel solver reads them.
TrapRecord trap_record_of(const TrackLayout& track);

// The car's body part: its vertices relative to its pivot, its indices and its box.
CarBodyMesh car_body_of(const WagenModell& car);

// The stones of the trap (share: the part of the full bed), pushed by the car's wheels 1 to 4.
Ergebnis<Kies> gravel_state_of(const WorldAssets& world, float share);

}  // namespace quorvalen
