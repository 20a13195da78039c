// The scenes, one row each: the scene's descriptor (its passes and whether it measures the
// processor's physics), the particles its physics measurement steps, and how it is built. The
// catalogue lookups, the runners' orders and the factory read these rows and name no scene.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "szenen/katalog.h"
#include "szenen/szene.h"

namespace quorvalen {

struct WorldAssets;

// What a physics scene's measurement steps on the processor.
enum class Teilchen { Keine, Kies, Fluessigkeit };

using SzenenBauer = std::unique_ptr<Szene> (*)(const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                                               const Einstellung& einstellung);

struct SzenenEintrag {
  const SzenenInfo& info;
  SzenenBauer bauen;
  Teilchen teilchen = Teilchen::Keine;
};

// The rows in catalogue order, the order of the scenes' numbers.
std::span<const SzenenEintrag> scene_registry();

// The GPU scenes in the order a card runs them, and the physics scenes in the order the run
// ends with them: each in catalogue order.
std::vector<const SzenenEintrag*> gpu_scenes();
std::vector<const SzenenEintrag*> physics_scenes();

// One row per GPU scene pass in run order, then one row per physics scene.
std::span<const SzenenDurchgang> scene_pass_catalogue();

// By name or by number (the place in the catalogue, from "1"), after trimming Unicode white
// space and lower-casing.
const SzenenInfo* find_scene(std::string_view text);

// Every run-record key of a scene (jet has two), in catalogue order.
std::vector<std::string_view> scene_record_keys(std::string_view scene);

// The English short name ("pitstop" for boxenstopp), "unknown" for a name not catalogued.
std::string_view scene_english_name(std::string_view scene);

// The row whose name is exactly `name` (no trimming, no case folding); every other name gets
// the pit stop's row.
const SzenenEintrag& scene_built_for(std::string_view name);

// The scene that scene_built_for(name) names. The device, stage and world are borrowed for
// the build; the settings are read during it only.
std::unique_ptr<Szene> build_scene(std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                   const WorldAssets& assets, const Einstellung& einstellung);

}  // namespace quorvalen
