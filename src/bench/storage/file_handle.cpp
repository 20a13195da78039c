/*
 * Holds one file descriptor per FileHandle and gives the storage kernels their open modes and
 * positioned reads and writes. open_file picks the flags, read_at and write_at move bytes at an
 * offset, and system_error_text turns an errno into the message that open_file returns.
 */
#include "bench/storage/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvalen {

// Self-assignment is skipped, since close() would otherwise shut the very descriptor about to be
// taken over.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int FileHandle::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

// Resetting to -1 makes a second close(), or the destructor after it, do nothing.
void FileHandle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string system_error_text(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  return std::string(strerror_r(error, buffer, sizeof buffer));
}

Ergebnis<FileHandle> open_file(const std::string& path, FileAccess access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::UnbufferedRead: flags |= O_RDONLY | O_DIRECT; break;
    case FileAccess::UnbufferedWriteThrough: flags |= O_RDWR | O_DIRECT | O_DSYNC; break;
    case FileAccess::CachedRead: flags |= O_RDONLY; break;
  }
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return fehler(system_error_text(errno));
  return FileHandle(fd);
}

// Only EINTR is retried; a short transfer is returned as it is, and the caller decides what to do
// with the rest.
TransferResult read_at(int fd, void* buffer, std::size_t length, std::uint64_t offset) {
  for (;;) {
    ssize_t n = ::pread(fd, buffer, length, static_cast<off_t>(offset));
    if (n >= 0) return {n, 0};
    if (errno != EINTR) return {0, errno};
  }
}

TransferResult write_at(int fd, const void* buffer, std::size_t length, std::uint64_t offset) {
  for (;;) {
    ssize_t n = ::pwrite(fd, buffer, length, static_cast<off_t>(offset));
    if (n >= 0) return {n, 0};
    if (errno != EINTR) return {0, errno};
  }
}

}  // namespace quorvalen
