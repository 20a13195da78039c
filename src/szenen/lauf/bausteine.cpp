#include "szenen/lauf/bausteine.h"

namespace quorvalen {

SzenenBausteine default_scene_parts() {
  SzenenBausteine parts;
  parts.assets = []() -> Ergebnis<std::shared_ptr<const WorldAssets>> {
    return fehler("die Welt der Szenen ist in diesem Programm nicht gebaut");
  };
  parts.stage = [](const SzenenGeraet&, const WorldAssets&) { return std::shared_ptr<Buehne>(); };
  parts.scene = [](std::string_view, const SzenenGeraet&, Buehne&, const WorldAssets&, const Einstellung&) {
    return std::unique_ptr<Szene>();
  };
  return parts;
}

}  // namespace quorvalen
