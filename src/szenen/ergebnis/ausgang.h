// Why a scene was not measured, with its German display text and the reason and detail the
// run record gets; and the recording of dropped scenes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "run_record/scenes.h"
#include "szenen/katalog.h"

namespace quorvalen {

namespace ausgang {
struct KeineZeitstempel {};
struct ErstesBild {
  double first_s = 0;
  double warmup_s = 0;
  double limit_s = 0;
};
struct KeinBild {};
struct DurchgangOhneZeit {
  std::string pass;
};
struct Fehler {
  std::string text;
};
struct Angehalten {};
}  // namespace ausgang

using SzenenAusgang = std::variant<ausgang::KeineZeitstempel, ausgang::ErstesBild, ausgang::KeinBild,
                                   ausgang::DurchgangOhneZeit, ausgang::Fehler, ausgang::Angehalten>;

// The German text of the "WEGFALL" line.
std::string fmt_scene_outcome(const SzenenAusgang& outcome);

struct Wegfallgrund {
  std::string reason;
  std::optional<std::string> detail;
};

// The reason and detail recorded for an outcome (Angehalten records nothing and yields none).
// With the device lost the reason is "device_lost", the detail the display text in English.
std::optional<Wegfallgrund> drop_reason(const SzenenAusgang& outcome, bool device_lost);

// A SceneDropped with the English short name and the cleaned detail; notes the drop in the
// diagnostics for every record key of the scene with the card's suffix.
SceneDropped record_scene_drop(std::string_view scene, std::string_view reason,
                               const std::optional<std::string>& detail, std::string_view suffix);

// Every scene of the list dropped with "device_error" and the detail.
void drop_scene_for_device_error(std::string_view suffix, SceneGpu& entry, std::span<const SzenenInfo* const> scenes,
                                 const std::string& detail);

}  // namespace quorvalen
