/*
 * Finds leftovers of other runs by name prefix in the given folders and deletes those owned by the
 * effective user that are not links and are at least STALE_AGE_S seconds old by modification time.
 * remove_stale_test_files builds this process's own markers from the pid and hands each folder to
 * sweep_folder, which checks each direct entry, unlinking files and passing folders to
 * remove_folder_entry. Folders are emptied depth first by remove_contents, which walks by
 * directory descriptor and opens every child with O_NOFOLLOW, so a name replaced by a link is not
 * entered. remove_tree reuses the same walk for one path.
 */
#include "bench/storage/stale_test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace quorvalen {
namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool old_enough(const struct stat& info, std::time_t now) {
  // Example: now 1000 and a modification time of 300 give an age of 700, which is at least 600 and
  // so counts as stale.
  std::int64_t age = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return age >= STALE_AGE_S;  // a time in the future gives a negative age
}

// Empties the folder open as `dir_fd` (which it takes over), without following links.
bool remove_contents(int dir_fd) {
  // On success the DIR owns dir_fd and closedir releases it; on failure the descriptor is closed
  // here instead.
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return false;
  }
  bool all_removed = true;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      all_removed = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      int child = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A subfolder is removed only after its own contents; if it cannot be opened or emptied, its
      // removal is not tried and the result turns false.
      if (child < 0 || !remove_contents(child) || unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR) != 0) {
        all_removed = false;
      }
    } else if (unlinkat(dirfd(dir), entry->d_name, 0) != 0) {
      all_removed = false;
    }
  }
  closedir(dir);
  return all_removed;
}

bool remove_folder_entry(int parent_fd, const char* name) {
  int child = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (child < 0) return false;
  remove_contents(child);
  return unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

std::uint64_t sweep_folder(const std::string& folder, const std::string& own_folder_marker,
                           const std::string& own_probe_marker, std::time_t now) {
  int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return 0;
  }
  std::uint64_t removed = 0;
  const uid_t me = geteuid();
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    bool test_folder =
        name.size() >= 14 && starts_with(name, TEST_FOLDER_PREFIX) && !starts_with(name, own_folder_marker);
    // The bare prefix names no process and is left alone.
    bool probe_file = name.size() > std::strlen(PROBE_FILE_PREFIX) && starts_with(name, PROBE_FILE_PREFIX) &&
                      !starts_with(name, own_probe_marker);
    if (!test_folder && !probe_file) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Entries of another user, links and anything younger than the age limit are kept; removal is
    // never attempted on them.
    if (info.st_uid != me || S_ISLNK(info.st_mode) || !old_enough(info, now)) continue;
    bool ok = false;
    if (S_ISDIR(info.st_mode)) {
      // A directory is removed only when its name has the folder prefix, so a directory bearing
      // only the probe prefix stays; types other than directories and regular files are never
      // removed or counted.
      ok = test_folder && remove_folder_entry(dirfd(dir), entry->d_name);
    } else if (S_ISREG(info.st_mode)) {
      ok = unlinkat(dirfd(dir), entry->d_name, 0) == 0;
    }
    if (ok) removed += 1;
  }
  closedir(dir);
  return removed;
}

}  // namespace

bool remove_tree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  remove_contents(fd);
  return rmdir(path.c_str()) == 0;
}

std::uint64_t remove_stale_test_files(const std::vector<std::string>& folders, const std::string& temp_folder, long pid,
                                      std::time_t now) {
  // The trailing underscore keeps pid 12 from sparing pid 123's folders, since quorvalen_ssd_123_
  // does not start with quorvalen_ssd_12_.
  const std::string own_folder = std::string(TEST_FOLDER_PREFIX) + std::to_string(pid) + "_";
  const std::string own_probe = std::string(PROBE_FILE_PREFIX) + std::to_string(pid);
  std::uint64_t removed = 0;
  for (const std::string& folder : folders) removed += sweep_folder(folder, own_folder, own_probe, now);
  if (!temp_folder.empty()) removed += sweep_folder(temp_folder, own_folder, own_probe, now);
  return removed;
}

std::uint64_t remove_stale_test_files(const std::vector<std::string>& folders, const std::string& temp_folder) {
  return remove_stale_test_files(folders, temp_folder, static_cast<long>(getpid()), std::time(nullptr));
}

}  // namespace quorvalen
