/*
 * Assembles the program's default scene parts: the cached car model, a stage held by shared
 * pointer, the scene factory, the pool worker plan, and gravel and fluid states built for the
 * run's load setting.
 */
#include "szenen/lauf/bausteine.h"

#include "szenen/buehne/buehne.h"
#include "szenen/lauf/wagen_vorrat.h"
#include "szenen/physik/plan.h"
#include "szenen/register/szenen_register.h"
#include "szenen/sieger/choreografie.h"

namespace quorvalen {

SzenenBausteine default_scene_parts() {
  SzenenBausteine parts;
  parts.assets = load_car_model_cached;
  parts.stage = [](const SzenenGeraet& geraet, const WorldAssets& world) {
    return std::make_shared<Buehne>(build_stage(geraet, world));
  };
  parts.scene = build_scene;
  parts.worker_plan = [] { return plan_pool_workers(); };
  // run_settings() is read each time a state is built, not when the parts are assembled.
  parts.gravel_state = [](const WorldAssets& world) {
    return create_gravel_state(world.track, world.car, run_settings().last);
  };
  parts.fluid_state = [](const WorldAssets& world) -> Ergebnis<Fluessigkeit> {
    return podium_fluid_state(world, run_settings().last);
  };
  return parts;
}

}  // namespace quorvalen
