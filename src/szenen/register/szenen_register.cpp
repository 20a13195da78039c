/*
 * Holds the fixed table of scenes and answers every question about them by walking it: which
 * scenes are GPU or physics ones, which passes and run-record keys exist, which scene a user's
 * text names, and how to build one. The pass catalogue is built once from gpu_scenes() and
 * physics_scenes() and then serves the key and English-name lookups. Building always goes through
 * scene_built_for, which falls back to the pit-stop row.
 */
#include "szenen/register/szenen_register.h"

#include <string>
#include <type_traits>

#include "szenen/boxenstopp/boxenstopp.h"
#include "szenen/burnout/burnout.h"
#include "szenen/jet/jet.h"
#include "szenen/kiesbett/kiesbett.h"
#include "szenen/schikane/schikane.h"
#include "szenen/sieger/sieger.h"
#include "szenen/ziel/ziel.h"
#include "util/unicode_lower.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

// Chosen at compile time: a scene whose constructor takes no WorldAssets is built without them,
// and every other scene gets them.
template <class S>
std::unique_ptr<Szene> bauen(const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                             const Einstellung& einstellung) {
  if constexpr (std::is_constructible_v<S, const SzenenGeraet&, Buehne&, const Einstellung&>)
    return std::make_unique<S>(geraet, buehne, einstellung);  // a scene away from the circuit
  else return std::make_unique<S>(geraet, buehne, assets, einstellung);
}

// Row order is the catalogue order that every lookup and listing below inherits. Rows without a
// third value get Teilchen::Keine.
const SzenenEintrag REGISTRY[] = {
    {Burnout::INFO, bauen<Burnout>},
    {Kiesbett::INFO, bauen<Kiesbett>, Teilchen::Kies},
    {Boxenstopp::INFO, bauen<Boxenstopp>},
    {Schikane::INFO, bauen<Schikane>},
    {Ziel::INFO, bauen<Ziel>},
    {Sieger::INFO, bauen<Sieger>, Teilchen::Fluessigkeit},
    {Jet::INFO, bauen<Jet>},
};

// Keeps the table order and returns pointers into REGISTRY, which live for the whole program.
std::vector<const SzenenEintrag*> scenes_where(bool physik) {
  std::vector<const SzenenEintrag*> rows;
  for (const SzenenEintrag& row : REGISTRY)
    if ((row.info.physik != 0) == physik) rows.push_back(&row);
  return rows;
}

// GPU scenes give one row per pass; physics scenes give a single row with an empty pass name,
// using their physikwert key.
std::vector<SzenenDurchgang> pass_rows() {
  std::vector<SzenenDurchgang> rows;
  for (const SzenenEintrag* row : gpu_scenes())
    for (const SzenenPass& pass : row->info.passes)
      rows.push_back({row->info.name, pass.name, pass.wert.schluessel, row->info.englisch, pass.wert.zwilling});
  for (const SzenenEintrag* row : physics_scenes()) {
    const SzenenInfo& info = row->info;
    rows.push_back({info.name, "", info.physikwert.schluessel, info.englisch, info.physikwert.zwilling});
  }
  return rows;
}

// Walks whole scalars with next_scalar. begin is the start of the first non-white scalar and end
// lies just past the last one, so inner white space stays. "  a b " gives "a b"; all-white or
// empty text gives an empty view.
std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;
  bool seen = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    if (is_white_space(next_scalar(text, pos))) continue;
    if (!seen) begin = start;
    seen = true;
    end = pos;
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace

std::span<const SzenenEintrag> scene_registry() { return REGISTRY; }

std::vector<const SzenenEintrag*> gpu_scenes() { return scenes_where(false); }

std::vector<const SzenenEintrag*> physics_scenes() { return scenes_where(true); }

// A function-local static: the catalogue is built on the first call and the same span is returned
// afterwards.
std::span<const SzenenDurchgang> scene_pass_catalogue() {
  static const std::vector<SzenenDurchgang> rows = pass_rows();
  return rows;
}

// The key is compared with each name and with the decimal text of each number, so " 4 " finds the
// scene numbered 4. Text that trims to nothing finds none.
const SzenenInfo* find_scene(std::string_view text) {
  const std::string key = unicode_lower(trim_white_space(text));
  if (key.empty()) return nullptr;
  for (const SzenenEintrag& row : REGISTRY)
    if (key == row.info.name || key == std::to_string(row.info.nummer)) return &row.info;
  return nullptr;
}

// Collects keys in catalogue order, several for a scene with several passes.
std::vector<std::string_view> scene_record_keys(std::string_view scene) {
  std::vector<std::string_view> keys;
  for (const SzenenDurchgang& row : scene_pass_catalogue())
    if (row.szene == scene) keys.push_back(row.schluessel);
  return keys;
}

// The first matching catalogue row decides.
std::string_view scene_english_name(std::string_view scene) {
  for (const SzenenDurchgang& row : scene_pass_catalogue())
    if (row.szene == scene) return row.englisch;
  return "unknown";
}

// A single walk both looks for the exact name and remembers the pit-stop row, the row returned
// when no name matches.
const SzenenEintrag& scene_built_for(std::string_view name) {
  const SzenenEintrag* pit_stop = nullptr;
  for (const SzenenEintrag& row : REGISTRY) {
    if (row.info.name == name) return row;
    if (&row.info == &Boxenstopp::INFO) pit_stop = &row;
  }
  return *pit_stop;  // every name that is no scene's
}

std::unique_ptr<Szene> build_scene(std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                   const WorldAssets& assets, const Einstellung& einstellung) {
  return scene_built_for(name).bauen(geraet, buehne, assets, einstellung);
}

}  // namespace quorvalen
