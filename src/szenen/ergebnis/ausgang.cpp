/*
 * Turns a scene's outcome into text and into drop records. fmt_scene_outcome gives a German
 * sentence for every alternative. drop_reason maps the outcome, or a lost device, to an English
 * reason code with an optional detail. record_scene_drop cleans the detail, notes it under the
 * scene's record keys and returns the SceneDropped entry; drop_scene_for_device_error does this
 * for each scene listed.
 */
#include "szenen/ergebnis/ausgang.h"

#include "diagnostics/diagnostics.h"
#include "szenen/geraet/abbruch.h"
#include "szenen/register/szenen_register.h"
#include "util/report_text.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Besuch inherits every lambda's call operator, so std::visit picks the overload matching the held
// alternative.
template <class... F>
struct Besuch : F... {
  using F::operator()...;
};
// The deduction guide lets Besuch{...} take its type from the lambdas it is given.
template <class... F>
Besuch(F...) -> Besuch<F...>;

}  // namespace

std::string fmt_scene_outcome(const SzenenAusgang& outcome) {
  return std::visit(
      Besuch{
          [](const ausgang::KeineZeitstempel&) -> std::string {
            return "die Karte hat keine Zeitstempel (TIMESTAMP_QUERY), die Szene misst hier nicht";
          },
          [](const ausgang::ErstesBild& e) -> std::string {
            return "erstes Bild " + fixed_decimals(e.first_s, 3) + " s (nach dem Aufwaermbild, " +
                   fixed_decimals(e.warmup_s, 3) + " s), Grenze " + fixed_decimals(e.limit_s, 3) +
                   " s (E-148 c) - uebersprungen";
          },
          [](const ausgang::KeinBild&) -> std::string { return "kein Bild im Messfenster (Karte zu langsam?)"; },
          [](const ausgang::DurchgangOhneZeit& d) -> std::string {
            return "Durchgang " + d.pass + " ohne gueltige Zeitstempel";
          },
          [](const ausgang::Fehler& f) -> std::string { return f.text; },
          [](const ausgang::Angehalten&) -> std::string { return "angehalten"; },
      },
      outcome);
}

std::optional<Wegfallgrund> drop_reason(const SzenenAusgang& outcome, bool device_lost) {
  // A halted scene is not a drop. A lost device outranks every other outcome and keeps the
  // outcome's own text as its cause.
  if (std::holds_alternative<ausgang::Angehalten>(outcome)) return std::nullopt;
  if (device_lost) return Wegfallgrund{"device_lost", fmt_abort_cause(fmt_scene_outcome(outcome))};
  // Each alternative needs an overload for std::visit to compile, including Angehalten, which the
  // early return above already handles. KeinBild counts as a device error; a pass without valid
  // timestamps counts as no_timestamps.
  return std::visit(Besuch{
                        [](const ausgang::KeineZeitstempel&) {
                          return Wegfallgrund{"no_timestamps", std::nullopt};
                        },
                        [](const ausgang::ErstesBild& e) {
                          return Wegfallgrund{"first_frame_slow", "first frame " + fixed_decimals(e.first_s, 3) +
                                                                      " s after a warm-up frame of " +
                                                                      fixed_decimals(e.warmup_s, 3) + " s, limit " +
                                                                      fixed_decimals(e.limit_s, 3) + " s (E-148 c)"};
                        },
                        [](const ausgang::KeinBild&) {
                          return Wegfallgrund{"device_error", "no frame in the measuring window"};
                        },
                        [](const ausgang::DurchgangOhneZeit& d) {
                          return Wegfallgrund{"no_timestamps", "pass " + d.pass + " without valid timestamps"};
                        },
                        [](const ausgang::Fehler& f) {
                          return Wegfallgrund{"device_error", fmt_abort_cause(f.text)};
                        },
                        [](const ausgang::Angehalten&) { return Wegfallgrund{}; },
                    },
                    outcome);
}

SceneDropped record_scene_drop(std::string_view scene, std::string_view reason,
                               const std::optional<std::string>& detail, std::string_view suffix) {
  // A detail that cleaning leaves empty becomes no detail, just like a missing one.
  std::optional<std::string> cleaned;
  if (detail) {
    std::string text = clean_report_text(*detail);
    if (!text.empty()) cleaned = std::move(text);
  }
  std::vector<std::string> keys;
  // The record keys are copied into owned strings before they are noted.
  for (std::string_view key : scene_record_keys(scene)) keys.emplace_back(key);
  note_diagnostic_text(keys, suffix, reason, cleaned);
  return SceneDropped{std::string(scene_english_name(scene)), std::string(reason), cleaned};
}

void drop_scene_for_device_error(std::string_view suffix, SceneGpu& entry, std::span<const SzenenInfo* const> scenes,
                                 const std::string& detail) {
  // Each listed scene gets the same detail and reason; an empty list records nothing.
  for (const SzenenInfo* info : scenes)
    entry.dropped.push_back(record_scene_drop(info->name, "device_error", detail, suffix));
}

}  // namespace quorvalen
