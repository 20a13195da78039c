/*
 * Builds the Normalizer from two JSON documents: each is read into a private document record, its
 * rule patterns are compiled and its rows checked, and the results are moved into one Normalizer.
 * A failed read or check returns a German message naming the document. SharedNormalizer keeps one
 * result per process, built on the first get().
 */
#include "normalize/normalizer.h"

#include "normalize/ascii_text.h"
#include "normalize/name_cleaning.h"
#include "plattform/embedded.h"

namespace quorvalen {
namespace {

// Mirrors data/models.json; ausfuehrungen and laufwerke may be absent and then count as empty
// lists.
struct ModelsDocument {
  std::uint32_t version = 0;
  std::vector<CleanRule> bereinigung;
  std::optional<std::vector<Ausfuehrung>> ausfuehrungen;
  std::optional<std::vector<CleanRule>> laufwerke;
  std::vector<std::string> gesperrt;
};

struct FamiliesDocument {
  std::uint32_t version = 0;
  std::vector<FamilienZeile> zeilen;
};

}  // namespace

template <>
struct JsonRecord<ModelsDocument> {
  static constexpr std::string_view name = "ModelsDocument";
  static constexpr auto fields = std::tuple{
      json_required("version", &ModelsDocument::version), json_required("bereinigung", &ModelsDocument::bereinigung),
      json_optional("ausfuehrungen", &ModelsDocument::ausfuehrungen),
      json_optional("laufwerke", &ModelsDocument::laufwerke), json_required("gesperrt", &ModelsDocument::gesperrt)};
};

template <>
struct JsonRecord<FamiliesDocument> {
  static constexpr std::string_view name = "FamiliesDocument";
  static constexpr auto fields = std::tuple{json_required("version", &FamiliesDocument::version),
                                            json_required("zeilen", &FamiliesDocument::zeilen)};
};

namespace {

// Each pattern gets a "(?i)" prefix, which compile_expression turns into the icase flag, so every
// rule ignores ASCII case; the first pattern that fails to compile fails the whole list.
Ergebnis<std::vector<RuleExpression>> compile_rules(const std::vector<CleanRule>& rules) {
  std::vector<RuleExpression> compiled;
  for (const CleanRule& rule : rules) {
    auto expression = compile_expression("(?i)" + rule.muster);
    if (!expression) {
      return fehler("Regel '" + rule.muster + "' ist kein gueltiger Ausdruck: " + expression.fehler());
    }
    compiled.push_back(RuleExpression{std::move(expression.wert()), utf8_to_wide(rule.ersetze)});
  }
  return compiled;
}

}  // namespace

Ergebnis<Normalizer> load_normalizer_from(std::string_view models_json, std::string_view families_json) {
  auto models = read_json_as<ModelsDocument>(models_json);
  if (!models) return fehler("data/models.json ist kaputt: " + models.error().full_text());
  QV_WERT(auto bereinigung, compile_rules(models.value().bereinigung));
  QV_WERT(auto laufwerke, compile_rules(models.value().laufwerke.value_or(std::vector<CleanRule>{})));

  auto families = read_json_as<FamiliesDocument>(families_json);
  if (!families) return fehler("data/gpu_families.json ist kaputt: " + families.error().full_text());
  // Every row's device id must fit in 16 bits and any revision in 8 bits, so "0x2684" passes and
  // "1FFFF" does not.
  for (const FamilienZeile& row : families.value().zeilen) {
    if (!parse_hex_u16(row.geraet)) {
      return fehler("data/gpu_families.json: '" + row.geraet + "' ist keine PCI-Geraetekennung");
    }
    if (row.revision && !parse_hex_u8(*row.revision)) {
      return fehler("data/gpu_families.json: '" + *row.revision + "' ist keine PCI-Revision (Geraet " + row.geraet +
                    ")");
    }
  }
  std::vector<Ausfuehrung> ausfuehrungen = models.value().ausfuehrungen.value_or(std::vector<Ausfuehrung>{});
  for (const Ausfuehrung& row : ausfuehrungen) {
    // A variant slug must already be in slug form because apply_ausfuehrung compares it with
    // computed slugs: "rtx-3060" passes, while "RTX 3060" fails because make_slug changes it. A
    // size of 0 GB is refused.
    if (row.slug.empty() || make_slug(row.slug) != row.slug || row.gb == 0) {
      return fehler("data/models.json: Ausfuehrung '" + row.slug + "' mit " + std::to_string(row.gb) +
                    " GB ist kein gueltiger Eintrag");
    }
  }

  Normalizer normalizer;
  normalizer.bereinigung = std::move(bereinigung);
  // Terms are lowered here once, so is_blocked can compare them against its lower-cased name.
  for (const std::string& term : models.value().gesperrt) normalizer.gesperrt.push_back(ascii_lower(term));
  normalizer.laufwerke = std::move(laufwerke);
  normalizer.familien = std::move(families.value().zeilen);
  normalizer.ausfuehrungen = std::move(ausfuehrungen);
  return normalizer;
}

Ergebnis<Normalizer> load_normalizer() {
  auto models = embedded_file("data/models.json");
  // The texts come from files embedded in the program, and a missing file is reported in the same
  // form as a broken one.
  if (!models) return fehler("data/models.json ist kaputt: nicht im Programm enthalten");
  auto families = embedded_file("data/gpu_families.json");
  if (!families) return fehler("data/gpu_families.json ist kaputt: nicht im Programm enthalten");
  return load_normalizer_from(*models, *families);
}

const std::optional<Normalizer>& SharedNormalizer::get() const {
  // A function-local static is initialised once, concurrent first users wait for it.
  static const std::optional<Normalizer> shared = []() -> std::optional<Normalizer> {
    auto loaded = load_normalizer();
    if (!loaded) return std::nullopt;
    return std::move(loaded.wert());
  }();
  return shared;
}

}  // namespace quorvalen
