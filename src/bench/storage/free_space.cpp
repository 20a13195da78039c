#include "bench/storage/free_space.h"

#include <sys/statvfs.h>

namespace quorvalen {

std::optional<std::uint64_t> volume_free_space(const std::string& path) {
  struct statvfs info;
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail is what an unprivileged writer may still use (reserved blocks excluded).
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace quorvalen
