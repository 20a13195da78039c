// What the scene runners take from the world and the scenes: the shared world assets, the
// stage builder, the scene factory, the physics workers and the particle stocks the physics
// measurement steps. default_scene_parts() gives the program's own.
#pragma once

#include <functional>
#include <memory>

#include "plattform/ergebnis.h"
#include "szenen/lauf/probe.h"
#include "szenen/messen/messen.h"
#include "szenen/physik/fluessig.h"
#include "szenen/physik/kies.h"
#include "szenen/physik/pool.h"

namespace quorvalen {

struct SzenenBausteine {
  std::function<Ergebnis<std::shared_ptr<const WorldAssets>>()> assets;
  StageBuilder stage;
  SzenenBau scene;
  std::function<WorkerPlan()> worker_plan;
  std::function<Ergebnis<Kies>(const WorldAssets&)> gravel_state;
  std::function<Ergebnis<Fluessigkeit>(const WorldAssets&)> fluid_state;
};

SzenenBausteine default_scene_parts();

}  // namespace quorvalen
