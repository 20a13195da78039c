#include "plattform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

constexpr const char* NO_REGULAR_FILE = "keine gewoehnliche Datei";

Fehler read_error(const fs::path& path, const std::string& reason) { return fehler(path.string() + ": " + reason); }

Fehler system_error(const fs::path& path, int error_number) { return read_error(path, std::strerror(error_number)); }

Ergebnis<std::string> read_open_file(int fd, const fs::path& path, std::size_t max_bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(path, errno);
  if (!S_ISREG(info.st_mode)) return read_error(path, NO_REGULAR_FILE);
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return system_error(path, EFBIG);
  // The descriptor stays non-blocking: a file on a disk reads as usual, while a kernel file
  // that only looks regular (/proc/kmsg) says it would wait instead of waiting for ever.
  std::string bytes;
  // Its size as it was opened: a file near the cap is then neither copied nor held twice.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::vector<char> chunk(65536);
  while (true) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return read_error(path, NO_REGULAR_FILE);
    if (n < 0) return system_error(path, errno);
    if (n == 0) return bytes;
    // The file may grow after its size was read.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return system_error(path, EFBIG);
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

Ergebnis<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes, LastLink last_link) {
  const int link_flag = last_link == LastLink::Refuse ? O_NOFOLLOW : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | link_flag);
  if (fd < 0) return system_error(path, errno);
  auto bytes = read_open_file(fd, path, max_bytes);
  ::close(fd);
  return bytes;
}

}  // namespace quorvalen
