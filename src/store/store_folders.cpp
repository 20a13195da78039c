/*
 * Decides where the store lives and prepares it. uses_local_store reads QUORVALEN_RUNS on every
 * call, and store_dir follows it, so the chosen folder changes whenever the environment does.
 * probe_store_writable creates and checks that folder, proves writing with a probe file through
 * write_file_replacing, then sweeps old ".part" files; exe_in_temp_folder compares the
 * executable's folder with TMPDIR or "/tmp", and remove_empty_store_dirs removes an empty local
 * store.
 */
#include "store/store_folders.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "plattform/folders.h"
#include "store/store_files.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

constexpr const char* PROBE_NAME = "schreibprobe.tmp";
constexpr std::string_view PROBE_BYTES = "quorvalen";

bool has_extension(const std::string& name, std::string_view extension) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && std::string_view(name).substr(dot + 1) == extension;
}

// Only leftovers of interrupted writes: a ".part" file that another running copy is
// writing right now is still young.
void remove_abandoned_part_files(const fs::path& folder) {
  // A folder that cannot be listed is left unswept without an error, and each unlink result is
  // ignored.
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const fs::path path = folder / name;
    // is_abandoned_own_file uses lstat and checks the owner, so links and other users' files are
    // never removed.
    if (has_extension(name, "part") && is_abandoned_own_file(path)) ::unlink(path.c_str());
  }
  ::closedir(listing);
}

fs::path temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used; a relative or empty one falls back to "/tmp".
  if (tmp != nullptr && tmp[0] == '/') return fs::path(tmp);
  return fs::path("/tmp");
}

}  // namespace

bool uses_local_store() {
  const char* value = std::getenv("QUORVALEN_RUNS");
  if (value == nullptr) return true;
  std::string_view text(value);
  // Example: " 0 \n" trims to "0" and keeps the local store; "1", "yes" or "00" select runs mode;
  // unset or all blanks keep the local store.
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return true;
  text = text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
  return text == "0";
}

fs::path local_store_dir() { return store_folder(); }

fs::path runs_dir() {
  auto folder = executable_folder();
  // With no known executable folder the path is relative and resolves against the current working
  // folder.
  if (!folder || folder->empty()) return fs::path(".") / "runs";
  return *folder / "runs";
}

fs::path store_dir() { return uses_local_store() ? local_store_dir() : runs_dir(); }

Ergebnis<fs::path> probe_store_writable() {
  const fs::path folder = store_dir();
  QV_VERSUCHE(create_private_folders(folder));
  // Runs and fault reports are read, sent and deleted here: nobody else may place them.
  QV_VERSUCHE(check_store_folder(folder));
  // A missing "reports" folder passes, since check_store_folder accepts what does not exist.
  QV_VERSUCHE(check_store_folder(folder / "reports"));
  const fs::path probe = folder / PROBE_NAME;
  QV_VERSUCHE(write_file_replacing(probe, PROBE_BYTES));
  // Failing to delete the probe fails the probe, although the write itself worked.
  if (::unlink(probe.c_str()) != 0) return io_error(probe, errno);
  remove_abandoned_part_files(folder);
  return folder;
}

std::optional<fs::path> exe_in_temp_folder() {
  auto folder = executable_folder();
  if (!folder || folder->empty()) return std::nullopt;
  // The trailing slash keeps a program placed directly in the temporary folder unreported.
  std::string temp = temp_folder().lexically_normal().string();
  if (temp.empty() || temp.back() != '/') temp += '/';
  const std::string exe = folder->lexically_normal().string();
  if (exe.size() > temp.size() && exe.compare(0, temp.size(), temp) == 0) return *folder;
  return std::nullopt;
}

Status remove_empty_store_dirs() {
  if (!uses_local_store()) return Status();
  const fs::path folder = local_store_dir();
  ::rmdir((folder / "reports").c_str());
  if (::rmdir(folder.c_str()) != 0) return io_error(folder, errno);
  return Status();
}

}  // namespace quorvalen
