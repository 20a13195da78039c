// The car's index list as the stage draws it: part by part, with the headlight glass of the
// body taken out and placed after all parts, for the blended glass pipeline.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/ergebnis.h"
#include "szenen/buehne/buehne.h"

namespace quorvalen {

struct WagenIndexOrdnung {
  std::vector<std::uint32_t> indizes;  // still relative to each part's first vertex
  std::array<TeilBereich, 9> bereiche{};
  TeilBereich glas;
};

// Only whole triangles count. A body triangle moves to the glass by the role of its first
// vertex's material. The error names a part whose ranges leave the model.
Ergebnis<WagenIndexOrdnung> reorder_car_indices(const WagenModell& wagen);

}  // namespace quorvalen
