// A stand-in logo until the drawn one is in images/.
#pragma once

#include "szenen/wagen/bau/lackierung.h"

namespace quorvalen::wagenbau {

Bild fixture_logo();

}  // namespace quorvalen::wagenbau
