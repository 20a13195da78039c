/*
 * Each reader opens the file, does a single read of up to 4096 bytes, and then shapes the text as
 * the whole file, its first line or its leading decimal integer. Open and read failures carry
 * their errno outward.
 */
#include "telemetry/linux/sysfs_value.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace quorvalen {
namespace {

struct RawRead {
  std::string text;
  int error = 0;
};

RawRead read_small_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, errno};
  char buffer[4096];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  // errno is saved before close, which may overwrite it.
  int error = n < 0 ? errno : 0;
  ::close(fd);
  if (n < 0) return {{}, error};
  return {std::string(buffer, static_cast<size_t>(n)), 0};
}

}  // namespace

SysfsText read_sysfs_file(const std::string& path) {
  RawRead raw = read_small_file(path);
  if (raw.error != 0) return {std::nullopt, raw.error};
  return {std::move(raw.text), 0};
}

std::optional<std::string> read_sysfs_text(const std::string& path) {
  RawRead raw = read_small_file(path);
  if (raw.error != 0) return std::nullopt;
  auto end = raw.text.find('\n');
  if (end != std::string::npos) raw.text.resize(end);
  return raw.text;
}

SysfsNumber read_sysfs_number(const std::string& path) {
  RawRead raw = read_small_file(path);
  if (raw.error != 0) return {std::nullopt, raw.error};
  const char* begin = raw.text.data();
  const char* end = begin + raw.text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  int64_t value = 0;
  auto [rest, ec] = std::from_chars(begin, end, value);
  // Leading spaces and tabs are skipped and a sign is accepted, so "  -5" gives -5. Text that is
  // not a number gives no value with error 0.
  if (ec != std::errc() || rest == begin) return {std::nullopt, 0};
  return {value, 0};
}

bool sysfs_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace quorvalen
