// What the jet scene tells the stage about a frame: a night sky at the end of the blue hour,
// the camera on the track looking up at the fireworks and turning with the jet, and the lamps
// (afterburner, the two brightest bursts, four floodlights, the burning flares).
#pragma once

#include <array>

#include "szenen/buehne/welt_uniform.h"
#include "szenen/jet/fackeln.h"

namespace quorvalen {

Kamera jet_camera(float t);

Lampenliste jet_lamps(float t, const std::array<Fackel, FACKELN>& fackeln);

Aufnahme jet_frame(float t, const std::array<Fackel, FACKELN>& fackeln);

}  // namespace quorvalen
