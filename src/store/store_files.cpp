#include "store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

Status write_file_replacing(const fs::path& target, std::string_view bytes) {
  fs::path part = target;
  part += ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return io_error(part, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return io_error(part, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the name says the file is complete.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return io_error(part, error);
  }
  if (::close(fd) != 0) return io_error(part, errno);
  if (::rename(part.c_str(), target.c_str()) != 0) return io_error(target, errno);
  return Status();
}

Ergebnis<std::string> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_error(path, errno);
  std::string bytes;
  std::vector<char> chunk(65536);
  while (true) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return io_error(path, error);
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool is_regular_file_at(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_own_plain_file(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace quorvalen
