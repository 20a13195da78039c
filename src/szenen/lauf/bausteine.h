// What the scene runners take from the world and the scenes: the shared world assets, the
// stage builder and the scene factory. default_scene_parts() gives the program's own.
#pragma once

#include <functional>
#include <memory>

#include "plattform/ergebnis.h"
#include "szenen/lauf/probe.h"
#include "szenen/messen/messen.h"

namespace quorvalen {

struct SzenenBausteine {
  std::function<Ergebnis<std::shared_ptr<const WorldAssets>>()> assets;
  StageBuilder stage;
  SzenenBau scene;
};

SzenenBausteine default_scene_parts();

}  // namespace quorvalen
