// What describes a racing scene: its static descriptor with its measured passes, and the row of
// the pass catalogue that gives each measured value its run-record key. Each scene folder holds
// its own descriptor; the scene registry (szenen/register) lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvalen {

// A measured value: its run-record key (ScenePass or SceneCpu id) and the lab kernel(s) it mirrors.
struct Messgroesse {
  std::string_view schluessel{};
  std::string_view zwilling{};  // empty when it mirrors none
};

// One measured pass of a GPU scene.
struct SzenenPass {
  std::string_view name;
  std::string_view beschreibung;  // what it loads and which lab kernel it mirrors
  std::string_view achse;         // the load parameter along which its amount grows
  Messgroesse wert;
};

struct SzenenInfo {
  std::string_view name{};               // lower-case key
  std::string_view titel{};              // German
  std::string_view banner{};             // English, upper case
  std::string_view untertitel{};         // English: what the scene loads
  std::string_view kurztitel{};          // English short title
  std::span<const SzenenPass> passes{};  // empty for the physics scenes
  uint32_t nummer = 0;                   // the place in the catalogue, from 1
  float dauer = 0;                       // seconds of scene time
  uint8_t physik = 0;                    // 1: measures the processor's particle physics
  std::string_view englisch{};           // the English short name in records ("pitstop")
  Messgroesse physikwert{};              // a physics scene's one measured value
};

// One row of the pass catalogue.
struct SzenenDurchgang {
  std::string_view szene;
  std::string_view pass;        // empty for a physics scene
  std::string_view schluessel;  // run-record key (ScenePass or SceneCpu id)
  std::string_view englisch;    // the scene's English short name
  std::string_view zwilling;    // the lab kernel(s) it mirrors, or empty
};

// The run-record key of pass `index`; a physics scene ignores the index.
std::optional<std::string_view> find_scene_pass(const SzenenInfo& info, std::size_t index);

}  // namespace quorvalen
