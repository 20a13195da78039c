// The name-cleaning tables: cleaning rules, drive rules, memory variants of graphics chips,
// blocked terms (data/models.json) and the GPU family table (data/gpu_families.json),
// parsed, checked and compiled once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "normalize/rule_expression.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

struct CleanRule {
  std::string muster;
  std::string ersetze;
  std::optional<std::uint32_t> seit;
};

struct Ausfuehrung {
  std::string slug;
  std::uint64_t gb = 0;
  std::optional<std::uint32_t> seit;
};

struct FamilienZeile {
  std::string geraet;
  std::optional<std::string> meldet;
  std::optional<std::string> revision;
  std::optional<std::uint64_t> speicher_mb_min;
  std::optional<std::uint64_t> speicher_mb_max;
  std::optional<std::uint32_t> recheneinheiten;
  std::optional<std::string> modell;
};

template <>
struct JsonRecord<CleanRule> {
  static constexpr std::string_view name = "CleanRule";
  static constexpr auto fields =
      std::tuple{json_required("muster", &CleanRule::muster), json_required("ersetze", &CleanRule::ersetze),
                 json_optional("seit", &CleanRule::seit)};
};

template <>
struct JsonRecord<Ausfuehrung> {
  static constexpr std::string_view name = "Ausfuehrung";
  static constexpr auto fields =
      std::tuple{json_required("slug", &Ausfuehrung::slug), json_required("gb", &Ausfuehrung::gb),
                 json_optional("seit", &Ausfuehrung::seit)};
};

template <>
struct JsonRecord<FamilienZeile> {
  static constexpr std::string_view name = "FamilienZeile";
  static constexpr auto fields = std::tuple{json_required("geraet", &FamilienZeile::geraet),
                                            json_optional("meldet", &FamilienZeile::meldet),
                                            json_optional("revision", &FamilienZeile::revision),
                                            json_optional("speicher_mb_min", &FamilienZeile::speicher_mb_min),
                                            json_optional("speicher_mb_max", &FamilienZeile::speicher_mb_max),
                                            json_optional("recheneinheiten", &FamilienZeile::recheneinheiten),
                                            json_optional("modell", &FamilienZeile::modell)};
};

struct Normalizer {
  std::vector<RuleExpression> bereinigung;
  std::vector<std::string> gesperrt;  // ASCII lower case
  std::vector<RuleExpression> laufwerke;
  std::vector<FamilienZeile> familien;
  std::vector<Ausfuehrung> ausfuehrungen;
};

// The built-in tables, or the German text of the first fault.
Ergebnis<Normalizer> load_normalizer();

// The same from given document texts.
Ergebnis<Normalizer> load_normalizer_from(std::string_view models_json, std::string_view families_json);

// The process-wide copy, loaded on first use from any thread; empty when loading failed.
struct SharedNormalizer {
  const std::optional<Normalizer>& get() const;
};
inline constexpr SharedNormalizer NORMALIZER{};

}  // namespace quorvalen
