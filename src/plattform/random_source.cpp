/*
 * Fills a buffer with operating-system random bytes: getrandom first and /dev/urandom when that
 * fails, with read_fully repeating either source until every byte is in. An error is returned only
 * when both fail, and it names getrandom's error.
 */
#include "plattform/random_source.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorvalen {
namespace {

// A failing call leaves errno set; interrupted and short reads are simply continued.
bool read_fully(unsigned char* buffer, std::size_t size, auto read_some) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = read_some(buffer + filled, size - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      // A source that gives 0 bytes is treated as failed, so the loop cannot spin without
      // progress.
      errno = EIO;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

Status fill_random_bytes(unsigned char* buffer, std::size_t size) {
  if (read_fully(buffer, size, [](unsigned char* at, std::size_t n) { return ::getrandom(at, n, 0); })) {
    return {};
  }
  // Saved because the open and read below overwrite errno; the reported reason is getrandom's.
  int first_error = errno;
  int device = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (device >= 0) {
    bool ok = read_fully(buffer, size, [device](unsigned char* at, std::size_t n) { return ::read(device, at, n); });
    ::close(device);
    if (ok) return {};
  }
  return fehler("getrandom: " + std::string(std::strerror(first_error)));
}

}  // namespace quorvalen
