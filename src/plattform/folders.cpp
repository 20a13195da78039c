#include "plattform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A folder that only this user can enter, reached without following a link.
bool is_private_folder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is a private folder of this user.
std::optional<fs::path> private_runtime_folder() {
  auto runtime = non_empty_env("XDG_RUNTIME_DIR");
  if (!runtime || !fs::path(*runtime).is_absolute() || !is_private_folder(*runtime)) return std::nullopt;
  return fs::path(*runtime);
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
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                     *entry->pw_dir != '\0') {
    return fs::path(entry->pw_dir);
  }
  return std::nullopt;
}

fs::path store_folder() {
  if (auto local = non_empty_env("LOCALAPPDATA")) return fs::path(*local) / "Quorvalen";
  if (auto data = non_empty_env("XDG_DATA_HOME")) return fs::path(*data) / "Quorvalen";
  fs::path home = home_folder().value_or(fs::path("/"));
  return home / ".local" / "share" / "Quorvalen";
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
    return fehler("Temporaerer Ordner " + folder.string() + " laesst sich nicht anlegen: " +
                  std::strerror(errno));
  }
  if (!is_private_folder(folder)) {
    return fehler("Temporaerer Ordner " + folder.string() +
                  " ist kein privater Ordner dieses Benutzers");
  }
  return folder;
}

void remove_own_temp_folder_if_empty() {
  if (private_runtime_folder()) return;  // the session's folder is not ours to remove
  ::rmdir(own_temp_folder().c_str());    // fails, as it should, when anything is in it
}

Ergebnis<fs::path> executable_folder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fehler("Pfad des Programms nicht lesbar: " + error.message());
  return exe.parent_path();
}

}  // namespace quorvalen
