// The one place where a scene name becomes a scene object.
#pragma once

#include <memory>
#include <string_view>

#include "szenen/szene.h"

namespace quorvalen {

struct WorldAssets;

// Chooses by the exact name ("jet", "ziel", "sieger", "burnout", "schikane", "kiesbett"; every
// other name builds the pit stop). The device, stage and world are borrowed for the build; the
// settings are read during it only.
std::unique_ptr<Szene> build_scene(std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                   const WorldAssets& assets, const Einstellung& einstellung);

}  // namespace quorvalen
