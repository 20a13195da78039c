#include "plattform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A base-directory variable's folder: the convention takes only absolute paths and ignores
// any other value, as if the variable were not set. LOCALAPPDATA is read the same way, so a
// relative value never makes the store below wherever the program was started.
std::optional<fs::path> absolute_env(const char* name) {
  auto value = non_empty_env(name);
  if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

// The base-directory variables that name one folder, and those that list several.
constexpr const char* BASE_FOLDER_VARIABLES[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                                 "XDG_RUNTIME_DIR"};
constexpr const char* BASE_FOLDER_LISTS[] = {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

// A folder that only this user can enter, reached without following a link.
bool is_private_folder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is a private folder of this user.
std::optional<fs::path> private_runtime_folder() {
  auto runtime = absolute_env("XDG_RUNTIME_DIR");
  if (!runtime || !is_private_folder(*runtime)) return std::nullopt;
  return runtime;
}

// The folder of our own below $TMPDIR (or /tmp).
fs::path own_temp_folder() {
  fs::path base("/tmp");
  if (auto tmp = non_empty_env("TMPDIR"); tmp && fs::path(*tmp).is_absolute()) base = *tmp;
  return base / ("quorvalen-" + std::to_string(::getuid()));
}

}  // namespace

std::optional<fs::path> home_folder() {
  if (auto home = non_empty_env("HOME")) return fs::path(*home);
  if (const passwd* entry = ::getpwuid(::getuid());
      entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
    return fs::path(entry->pw_dir);
  }
  return std::nullopt;
}

fs::path store_folder() {
  if (auto local = absolute_env("LOCALAPPDATA")) return fs::path(*local) / "Quorvalen";
  if (auto data = absolute_env("XDG_DATA_HOME")) return *data / "Quorvalen";
  fs::path home = home_folder().value_or(fs::path("/"));
  return home / ".local" / "share" / "Quorvalen";
}

void drop_relative_base_folders() {
  for (const char* name : BASE_FOLDER_VARIABLES) {
    if (std::getenv(name) != nullptr && !absolute_env(name)) ::unsetenv(name);
  }
  for (const char* name : BASE_FOLDER_LISTS) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    std::string kept;
    for (std::string_view rest = value; !rest.empty();) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') kept += (kept.empty() ? "" : ":") + std::string(entry);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    if (kept.empty()) ::unsetenv(name);
    else ::setenv(name, kept.c_str(), 1);
  }
}

std::string display_path(const fs::path& path) {
  auto home = home_folder();
  if (!home) return path.string();
  fs::path base = home->lexically_normal();
  if (!base.has_filename()) base = base.parent_path();  // "/home/x/" -> "/home/x"
  if (base.empty() || base == "/") return path.string();
  fs::path rest = path.lexically_normal().lexically_relative(base);
  if (rest.empty() || *rest.begin() == "..") return path.string();
  if (rest == ".") return "~";
  return "~/" + rest.string();
}

Ergebnis<fs::path> private_temp_root() {
  if (auto runtime = private_runtime_folder()) return *runtime;
  const fs::path folder = own_temp_folder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fehler("Temporaerer Ordner " + folder.string() + " laesst sich nicht anlegen: " + std::strerror(errno));
  }
  if (!is_private_folder(folder)) {
    return fehler("Temporaerer Ordner " + folder.string() + " ist kein privater Ordner dieses Benutzers");
  }
  return folder;
}

void remove_own_temp_folder_if_empty() {
  // rmdir fails, as it should, when anything is in the folder.
  if (auto folder = own_temp_folder_to_remove()) ::rmdir(folder->c_str());
}

std::optional<fs::path> own_temp_folder_to_remove() {
  if (private_runtime_folder()) return std::nullopt;  // the session's folder is not ours to remove
  return own_temp_folder();
}

Ergebnis<fs::path> executable_folder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fehler("Pfad des Programms nicht lesbar: " + error.message());
  return exe.parent_path();
}

}  // namespace quorvalen
