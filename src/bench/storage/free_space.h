// Bytes the current user may still write on the volume that holds a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvalen {

// Nothing when the folder does not exist or the file system cannot be asked.
std::optional<std::uint64_t> volume_free_space(const std::string& path);

}  // namespace quorvalen
