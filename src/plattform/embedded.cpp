/*
 * Finds an embedded file by exact path with a linear scan; the first match wins.
 */
#include "plattform/embedded.h"

namespace quorvalen {

std::optional<std::string_view> embedded_file(std::string_view path) {
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.path == path) return file.bytes;
  }
  return std::nullopt;
}

}  // namespace quorvalen
