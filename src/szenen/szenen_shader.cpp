/*
 * Fixes which embedded WGSL pieces make up each named scene shader module, and builds a module by
 * joining its pieces' texts in list order with no separator. A separate ordered list names the
 * pieces whose texts feed the scene hash; it is independent of the module table, so a piece added
 * to a module must also be added there to affect the hash.
 */
#include "szenen/szenen_shader.h"

#include "plattform/embedded.h"

namespace quorvalen {
namespace {

using P = std::string_view;
// The order of each list is the order of the joined text, so the shared "gemeinsam" must precede
// any piece that uses its declarations.
constexpr P STRECKE[] = {"gemeinsam", "umgebung", "strecke"};
constexpr P WAGEN[] = {"gemeinsam", "umgebung", "wagen"};
constexpr P HIMMEL[] = {"gemeinsam", "himmel"};
constexpr P ABSCHLUSS[] = {"abschluss"};
constexpr P KOPIE[] = {"kopie"};
constexpr P RAUCH[] = {"gemeinsam", "umgebung", "rauch"};
constexpr P KIES[] = {"gemeinsam", "umgebung", "kies"};
constexpr P REIFENQUALM[] = {"gemeinsam", "reifenqualm"};
constexpr P SEKT[] = {"gemeinsam", "sekt"};
constexpr P KONFETTI[] = {"gemeinsam", "konfetti"};
constexpr P NACHBEARBEITUNG[] = {"gemeinsam", "nachbearbeitung"};
constexpr P JET[] = {"gemeinsam", "feuerwerk", "volumen", "funken", "flamme", "fackeln"};
// "strahlen_erweiterung" comes before "gemeinsam" because WGSL requires directives such as
// `enable` to precede every declaration.
constexpr P STRAHLEN[] = {"strahlen_erweiterung", "gemeinsam", "strahlen"};
constexpr P STRAHLEN_OHNE_ERWEITERUNG[] = {"gemeinsam", "strahlen"};

// Modules are found by a linear search on the label, and the first matching row wins.
constexpr SzenenModul MODULES[] = {
    {"strecke", STRECKE},
    {"wagen", WAGEN},
    {"himmel", HIMMEL},
    {"abschluss", ABSCHLUSS},
    {"kopie", KOPIE},
    {"rauch", RAUCH},
    {"kies", KIES},
    {"reifenqualm", REIFENQUALM},
    {"sekt", SEKT},
    {"konfetti", KONFETTI},
    {"nachbearbeitung", NACHBEARBEITUNG},
    {"jet", JET},
    {"strahlen", STRAHLEN},
    {"strahlen_ohne_erweiterung", STRAHLEN_OHNE_ERWEITERUNG},
};

// The order here is the hash order. Each shared piece appears once, and "kopie" is absent, so its
// text does not change the hash.
constexpr P HASHED[] = {"gemeinsam", "umgebung",        "strecke",
                        "wagen",     "himmel",          "abschluss",
                        "rauch",     "reifenqualm",     "strahlen_erweiterung",
                        "strahlen",  "nachbearbeitung", "konfetti",
                        "feuerwerk", "volumen",         "funken",
                        "flamme",    "fackeln",         "kies",
                        "sekt"};

}  // namespace

std::span<const SzenenModul> scene_shader_modules() { return MODULES; }

std::optional<std::string_view> scene_shader_piece(std::string_view piece) {
  // A piece named "strecke" is looked up as "shaders/strecke.wgsl".
  return embedded_file("shaders/" + std::string(piece) + ".wgsl");
}

// A missing piece fails the whole module rather than returning partial text.
std::optional<std::string> assemble_scene_shader(std::string_view module) {
  for (const SzenenModul& m : MODULES) {
    if (m.label != module) continue;
    std::string text;
    for (std::string_view piece : m.pieces) {
      std::optional<std::string_view> part = scene_shader_piece(piece);
      if (!part) return std::nullopt;
      text += *part;
    }
    return text;
  }
  return std::nullopt;
}

std::span<const std::string_view> hashed_scene_shader_pieces() { return HASHED; }

}  // namespace quorvalen
