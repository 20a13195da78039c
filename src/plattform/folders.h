// The folders the program works in: the store folder for unsent runs, the private temporary
// root for scratch files, and the folder of the executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "plattform/ergebnis.h"

namespace quorvalen {

// $LOCALAPPDATA/Quorvalen, else $XDG_DATA_HOME/Quorvalen, each only when the variable is an
// absolute path, else ~/.local/share/Quorvalen. Only the path: nothing is created.
std::filesystem::path store_folder();

// Takes the base-directory variables (XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, ...)
// whose value is no absolute path out of the environment, and the relative entries out of
// the folder lists (XDG_DATA_DIRS, XDG_CONFIG_DIRS), so that no library or child process of
// ours makes or reads folders relative to wherever the program was started. Call it before
// any thread starts.
void drop_relative_base_folders();

// The user's home folder ($HOME, else the password database), when known.
std::optional<std::filesystem::path> home_folder();

// The path as the user should read it: the home folder written as "~".
std::string display_path(const std::filesystem::path& path);

// $XDG_RUNTIME_DIR when it is a private folder of this user, else $TMPDIR (or /tmp) joined
// with "quorvalen-<uid>", created with mode 0700. Refused when the folder is a link, belongs
// to someone else or is open to others.
Ergebnis<std::filesystem::path> private_temp_root();

// Removes the "quorvalen-<uid>" folder of private_temp_root when it is empty (never the
// session's $XDG_RUNTIME_DIR); failures are ignored.
void remove_own_temp_folder_if_empty();

// The folder remove_own_temp_folder_if_empty would remove; none while the session's folder is used.
std::optional<std::filesystem::path> own_temp_folder_to_remove();

// The folder that holds the running executable (/proc/self/exe).
Ergebnis<std::filesystem::path> executable_folder();

}  // namespace quorvalen
