// File descriptors of the storage kernels: unbuffered (O_DIRECT) reads, unbuffered write-through
// (O_DIRECT|O_DSYNC) writes, positioned transfers that repeat interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plattform/ergebnis.h"

namespace quorvalen {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int release();
  void close();

 private:
  int fd_ = -1;
};

enum class FileAccess { UnbufferedRead, UnbufferedWriteThrough, CachedRead };

// Opens an existing file; the error text is the system's.
Ergebnis<FileHandle> open_file(const std::string& path, FileAccess access);

// Result of one positioned transfer: bytes moved (0 at the end of the file) or the errno.
struct TransferResult {
  std::int64_t bytes = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

TransferResult read_at(int fd, void* buffer, std::size_t length, std::uint64_t offset);
TransferResult write_at(int fd, const void* buffer, std::size_t length, std::uint64_t offset);

// The system's text for an errno value.
std::string system_error_text(int error);

}  // namespace quorvalen
