/*
 * Returns a scene's run-record key: a physics scene's one value for any index, else the indexed
 * pass, or none past the end.
 */
#include "szenen/katalog.h"

namespace quorvalen {

std::optional<std::string_view> find_scene_pass(const SzenenInfo& info, std::size_t index) {
  if (info.physik) return info.physikwert.schluessel;
  if (index >= info.passes.size()) return std::nullopt;
  return info.passes[index].wert.schluessel;
}

}  // namespace quorvalen
