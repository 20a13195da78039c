#include "szenen/lauf/bausteine.h"

#include "szenen/lauf/wagen_vorrat.h"

namespace quorvalen {

SzenenBausteine default_scene_parts() {
  SzenenBausteine parts;
  parts.assets = load_car_model_cached;
  parts.stage = [](const SzenenGeraet&, const WorldAssets&) { return std::shared_ptr<Buehne>(); };
  parts.scene = [](std::string_view, const SzenenGeraet&, Buehne&, const WorldAssets&, const Einstellung&) {
    return std::unique_ptr<Szene>();
  };
  return parts;
}

}  // namespace quorvalen
