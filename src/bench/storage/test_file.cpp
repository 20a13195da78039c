#include "bench/storage/test_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bench/storage/io_workers.h"

namespace quorvalen {

std::string TestFile::open_path() const {
  if (delete_on_close && delete_on_close->is_open()) {
    return "/proc/self/fd/" + std::to_string(delete_on_close->fd());
  }
  return path;
}

Ergebnis<TestFile> create_test_file(const std::string& folder, std::uint64_t size) {
  TestFile file;
  file.folder = folder;
  file.path = folder + "/testdatei.bin";
  file.size = size;
  int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fehler(system_error_text(errno));
  FileHandle handle(fd);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    int error = errno;
    release_test_file(file);
    return fehler(system_error_text(error));
  }
  const std::string piece(MIB, '\x5A');
  for (std::uint64_t offset = 0; offset < size;) {
    std::uint64_t length = std::min<std::uint64_t>(MIB, size - offset);
    TransferResult written = write_at(fd, piece.data(), length, offset);
    if (!written.ok() || written.bytes == 0) {
      int error = written.ok() ? EIO : written.error;
      handle.close();
      release_test_file(file);
      return fehler(system_error_text(error));
    }
    offset += static_cast<std::uint64_t>(written.bytes);
  }
  if (fsync(fd) != 0) {
    int error = errno;
    handle.close();
    release_test_file(file);
    return fehler(system_error_text(error));
  }
  // The data is on the device now; the cached copy would only crowd out other memory.
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return file;
}

bool arm_delete_on_close(TestFile& file) {
  if (file.path.find('\0') != std::string::npos) return false;
  int fd = ::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  file.delete_on_close.emplace(fd);
  if (unlink(file.path.c_str()) != 0) {
    file.delete_on_close.reset();
    return false;
  }
  return true;
}

std::string compression_or_encryption(const TestFile& file) {
  struct statx info;
  if (statx(AT_FDCWD, file.open_path().c_str(), 0, STATX_BASIC_STATS, &info) != 0) return "";
  bool compressed = (info.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (info.stx_attributes & STATX_ATTR_COMPRESSED);
  bool encrypted = (info.stx_attributes_mask & STATX_ATTR_ENCRYPTED) && (info.stx_attributes & STATX_ATTR_ENCRYPTED);
  if (compressed && encrypted) return "komprimiert und verschluesselt";
  if (compressed) return "komprimiert";
  if (encrypted) return "verschluesselt";
  return "";
}

void release_test_file(TestFile& file) {
  file.delete_on_close.reset();
  if (!file.path.empty()) unlink(file.path.c_str());
  if (!file.folder.empty()) rmdir(file.folder.c_str());
}

}  // namespace quorvalen
