// Files built into the program (data/, shaders/, texts/, images/), byte for byte.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quorvalen {

struct EmbeddedFile {
  std::string_view path;  // repository path, e.g. "data/units.json"
  std::string_view bytes;
};

const std::vector<EmbeddedFile>& embedded_files();

// The bytes of an embedded file, or nothing when the program has no such file.
std::optional<std::string_view> embedded_file(std::string_view path);

}  // namespace quorvalen
