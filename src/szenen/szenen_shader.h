// The scene shader modules: each is a fixed list of WGSL pieces (shaders/<piece>.wgsl),
// joined in order, the shared part "gemeinsam" first.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvalen {

struct SzenenModul {
  std::string_view label;
  std::span<const std::string_view> pieces;
};

// strecke, wagen, himmel, abschluss, kopie, rauch, kies, reifenqualm, sekt, konfetti,
// nachbearbeitung, jet, strahlen (with the ray-query directive) and strahlen_ohne_erweiterung.
std::span<const SzenenModul> scene_shader_modules();

// The text of one embedded piece; none when the program carries no such piece.
std::optional<std::string_view> scene_shader_piece(std::string_view piece);

// The assembled module; none when the module is unknown or one of its pieces is missing.
std::optional<std::string> assemble_scene_shader(std::string_view module);

// The pieces whose texts enter the scene hash, in hash order (19; "kopie" is not among them).
std::span<const std::string_view> hashed_scene_shader_pieces();

}  // namespace quorvalen
