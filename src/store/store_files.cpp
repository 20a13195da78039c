#include "store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace quorvalen {

namespace fs = std::filesystem;

Fehler io_error(const fs::path& path, int error_number) {
  return fehler(path.string() + ": " + std::strerror(error_number));
}

Status create_private_folders(const fs::path& folder) {
  if (folder.empty()) return Status();
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode) ? Status() : Status(io_error(folder, ENOTDIR));
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) QV_VERSUCHE(create_private_folders(parent));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return io_error(folder, errno);
  return Status();
}

Status check_store_folder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return errno == ENOENT ? Status() : Status(io_error(folder, errno));
  }
  if (S_ISLNK(info.st_mode)) return fehler(folder.string() + ": ein symbolischer Link, kein eigener Ordner");
  if (!S_ISDIR(info.st_mode)) return io_error(folder, ENOTDIR);
  if (info.st_uid != ::getuid()) return fehler(folder.string() + ": gehoert einem anderen Benutzer");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fehler(folder.string() + ": auch fuer andere beschreibbar");
  return Status();
}

namespace {

Status write_and_sync(int fd, const fs::path& part, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error(part, errno);
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the name says the file is complete.
  if (::fsync(fd) != 0) return io_error(part, errno);
  return Status();
}

Ergebnis<std::string> read_open_file(int fd, const fs::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return io_error(path, errno);
  if (info.st_size > static_cast<off_t>(STORE_FILE_LIMIT)) return io_error(path, EFBIG);
  std::string bytes;
  std::vector<char> chunk(65536);
  while (true) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error(path, errno);
    if (n == 0) return bytes;
    // The file may grow after its size was read.
    if (bytes.size() + static_cast<std::size_t>(n) > STORE_FILE_LIMIT) return io_error(path, EFBIG);
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

Ergebnis<std::string> read_file(const fs::path& path, int extra_flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extra_flags);
  if (fd < 0) return io_error(path, errno);
  auto bytes = read_open_file(fd, path);
  ::close(fd);
  return bytes;
}

}  // namespace

Status write_file_replacing(const fs::path& target, std::string_view bytes) {
  fs::path part = target;
  part += ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return io_error(part, errno);
  Status written = write_and_sync(fd, part, bytes);
  if (::close(fd) != 0 && written) written = io_error(part, errno);
  if (written && ::rename(part.c_str(), target.c_str()) != 0) written = io_error(target, errno);
  // A half-written file must not stay behind on a full or failing disk.
  if (!written) ::unlink(part.c_str());
  return written;
}

Ergebnis<std::string> read_whole_file(const fs::path& path) { return read_file(path, 0); }

Ergebnis<std::string> read_plain_file(const fs::path& path) { return read_file(path, O_NOFOLLOW); }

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
  const std::int64_t age =
      static_cast<std::int64_t>(std::time(nullptr)) - static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return age >= LEFTOVER_AGE_S;
}

}  // namespace quorvalen
