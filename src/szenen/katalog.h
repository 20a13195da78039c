// The seven racing scenes as static descriptors, and the pass catalogue that gives every
// measured pass (and each physics scene) its run-record key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvalen {

// One measured pass of a GPU scene.
struct SzenenPass {
  std::string_view name;
  std::string_view beschreibung;  // what it loads and which lab kernel it mirrors
  std::string_view achse;         // the load parameter along which its amount grows
};

struct SzenenInfo {
  std::string_view name;  // lower-case key
  std::string_view titel;       // German
  std::string_view banner;      // English, upper case
  std::string_view untertitel;  // English: what the scene loads
  std::string_view kurztitel;   // English short title
  std::span<const SzenenPass> passes;  // empty for the physics scenes
  std::span<const float> zeitmarken;   // carried, not consulted by the runners
  uint32_t nummer = 0;                 // 1 to 7
  float dauer = 0;                     // seconds of scene time
  uint8_t physik = 0;                  // 1: measures the processor's particle physics
};

// One row of the pass catalogue.
struct SzenenDurchgang {
  std::string_view szene;
  std::string_view pass;        // empty for a physics scene
  std::string_view schluessel;  // run-record key (ScenePass or SceneCpu id)
  std::string_view englisch;    // the scene's English short name
  std::string_view zwilling;    // the lab kernel(s) it mirrors, or empty
};

// In catalogue order: burnout, kiesbett, boxenstopp, schikane, ziel, sieger, jet.
std::span<const SzenenInfo> scene_catalogue();
// The eight rows in catalogue order.
std::span<const SzenenDurchgang> scene_pass_catalogue();

// By name or by number ("1" to "7"), after trimming Unicode white space and lower-casing.
const SzenenInfo* find_scene(std::string_view text);

// The run-record key of pass `index`; a physics scene ignores the index.
std::optional<std::string_view> find_scene_pass(const SzenenInfo& info, std::size_t index);

// Every run-record key of a scene (jet has two), in catalogue order.
std::vector<std::string_view> scene_record_keys(std::string_view scene);

// The English short name ("pitstop" for boxenstopp), "unknown" for a name not catalogued.
std::string_view scene_english_name(std::string_view scene);

}  // namespace quorvalen
