/*
 * POSIX file helpers for the run store: error values carrying strerror text, owner-only folder
 * creation, a check that a folder is a real, own folder others cannot write to, whole-file
 * replacement, capped reads and stat-based tests for sweeps. write_file_replacing writes
 * "<target>.part", syncs and closes it, then renames it over the target; since rename replaces the
 * name in one step, a reader sees either the old file or the complete new one.
 */
#include "store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "plattform/regular_file.h"

namespace quorvalen {

namespace fs = std::filesystem;

Fehler io_error(const fs::path& path, int error_number) {
  return fehler(path.string() + ": " + std::strerror(error_number));
}

// Recurses to the top first. Example: for "/a/b/c" with only "/a" present, "/a/b" and then
// "/a/b/c" are made with mode 0700; folders that already exist keep their mode, and an existing
// non-folder gives ENOTDIR.
Status create_private_folders(const fs::path& folder) {
  if (folder.empty()) return Status();
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? Status() : Status(io_error(folder, ENOTDIR));
  }
  const fs::path parent = folder.parent_path();
  // The parent of "/" is "/" itself and a bare relative name has an empty parent; both stop the
  // recursion.
  if (!parent.empty() && parent != folder) QV_VERSUCHE(create_private_folders(parent));
  // EEXIST is accepted because another process may create the folder between stat and mkdir.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return io_error(folder, errno);
  return Status();
}

Status check_store_folder(const fs::path& folder) {
  struct stat info {};
  // lstat sees a link itself, so it is refused instead of followed.
  if (::lstat(folder.c_str(), &info) != 0) {
    return errno == ENOENT ? Status() : Status(io_error(folder, errno));
  }
  if (S_ISLNK(info.st_mode)) return fehler(folder.string() + ": ein symbolischer Link, kein eigener Ordner");
  if (!S_ISDIR(info.st_mode)) return io_error(folder, ENOTDIR);
  if (info.st_uid != ::getuid()) return fehler(folder.string() + ": gehoert einem anderen Benutzer");
  // Only group and other write bits are refused; mode 0755 passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fehler(folder.string() + ": auch fuer andere beschreibbar");
  return Status();
}

namespace {

Status write_and_sync(int fd, const fs::path& part, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Short writes continue from where they stopped, and EINTR retries the same write.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error(part, errno);
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the name says the file is complete.
  if (::fsync(fd) != 0) return io_error(part, errno);
  return Status();
}

}  // namespace

Status write_file_replacing(const fs::path& target, std::string_view bytes) {
  fs::path part = target;
  part += ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return io_error(part, errno);
  Status written = write_and_sync(fd, part, bytes);
  // A close error replaces the status only when all before succeeded, so the first error is kept.
  if (::close(fd) != 0 && written) written = io_error(part, errno);
  if (written && ::rename(part.c_str(), target.c_str()) != 0) written = io_error(target, errno);
  // A half-written file must not stay behind on a full or failing disk.
  if (!written) ::unlink(part.c_str());
  return written;
}

Ergebnis<std::string> read_whole_file(const fs::path& path) { return read_regular_file(path, STORE_FILE_LIMIT); }

Ergebnis<std::string> read_plain_file(const fs::path& path) {
  return read_regular_file(path, STORE_FILE_LIMIT, LastLink::Refuse);
}

bool is_regular_file_at(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_own_plain_file(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

bool is_abandoned_own_file(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) return false;
  // Signed arithmetic: a modification time in the future gives a negative age and counts as
  // recent. Example: written 700 seconds ago, 700 >= 600, so abandoned.
  const std::int64_t age =
      static_cast<std::int64_t>(std::time(nullptr)) - static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return age >= LEFTOVER_AGE_S;
}

}  // namespace quorvalen
