// The world every scene shares: the car model, the circuit with its gravel trap, and the
// recorded chicane drive. Built once per process and never changed afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "plattform/ergebnis.h"
#include "szenen/strecke/strecke.h"
#include "szenen/wagen/modell.h"
#include "szenen/welt/schikanen_fahrt.h"

namespace quorvalen {

struct WorldAssets {
  WagenModell car;                   // after the tyre, rim and material steps
  std::uint64_t car_file_bytes = 0;  // the embedded car file (header and zlib stream)
  std::uint64_t car_body_bytes = 0;  // its inflated body
  TrackLayout track;
  std::shared_ptr<const SuspensionTable> suspension;
};

// Reads the embedded car file and builds everything from it and from fixed numbers; the
// error text of a damaged car file ends the build. Two builds give equal results apart from
// the measured build time of the suspension table.
Ergebnis<WorldAssets> build_world_assets();

}  // namespace quorvalen
